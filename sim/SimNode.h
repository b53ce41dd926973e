#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

class SMsg;

// A node that lives inside the server (System, a counter driver) rather than behind a client
// connection.
class SimNode : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString name() const = 0;
    // A line addressed to this node or one of its sub-addresses. Returns the lines that go
    // back to the sender, each with its newline.
    virtual QVector<QByteArray> handle(const SMsg &msg) = 0;

    // "@<command> Er: <reason>", from the address the sender wrote to, back to the sender.
    static QByteArray errorAnswer(const SMsg &msg, const QString &reason);

signals:
    // An event of this node, such as "_ChangedIsBusy 1", for every node registered for it.
    void raised(const QString &text);
    // Something the node did that the server's output shows as an event of its own.
    void note(const QString &text);
};
