#pragma once

#include <QByteArray>
#include <QString>

// Compact JSON written straight into a byte array that the caller keeps and reuses, with the
// same bytes as QJsonDocument::toJson(QJsonDocument::Compact) writes for the same values in
// the same order: QJsonObject sorts its keys, so callers give the keys sorted. Nothing is
// allocated beyond the array's own growth.
class JsonWriter
{
public:
    explicit JsonWriter(QByteArray &out)
        : out(out)
    {
    }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member's name, a plain ASCII literal that needs no escaping.
    void key(const char *name);

    void value(const QString &text);
    // A string of plain ASCII characters that need no escaping, without a QString of its own.
    void asciiValue(const char *text, int size);
    void value(bool flag);
    void value(int number);
    // As QJsonValue keeps a double: a whole number up to 2^53 as an integer, a number that
    // is not finite as null.
    void value(double number);
    void null();

private:
    void separate();

    QByteArray &out;
    bool needsComma = false;
};
