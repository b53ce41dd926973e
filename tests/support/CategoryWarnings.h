#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Counts the warnings of one logging category while it lives, and passes every message on
// to the handler that was there before. One at a time.
class CategoryWarnings
{
public:
    explicit CategoryWarnings(const QByteArray &category);
    ~CategoryWarnings();
    CategoryWarnings(const CategoryWarnings &) = delete;
    CategoryWarnings &operator=(const CategoryWarnings &) = delete;

    int count() const { return counted; }
    QString last() const { return lastText; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    const QByteArray category;
    int counted = 0;
    QString lastText;
    QtMessageHandler previous;
};
