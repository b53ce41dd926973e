#pragma once

#include <QByteArray>
#include <QVector>

// Cuts a received byte stream into lines. A line longer than maxLineBytes is dropped up to
// its newline, so a peer that never sends one cannot make the buffer grow.
class LineSplitter
{
public:
    static constexpr int maxLineBytes = 4000;

    struct Pieces
    {
        QVector<QByteArray> lines; // complete lines, without their newlines
        int overlong = 0; // lines dropped for their length
    };

    Pieces feed(const QByteArray &bytes);

private:
    QByteArray pending;
    bool discarding = false;
};
