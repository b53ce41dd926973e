#pragma once

#include "web/WebLimits.h"

#include <QByteArray>
#include <QObject>

class Clock;
class QTcpSocket;

// One client of the web view's Server-Sent Events: the answer's head, then every event the
// view sends, written as they come and never read back. What the client does not take is
// bounded: past WebLimits::heldBytes unsent, or with bytes unsent for WebLimits::unreadMs, the
// stream is dropped, and the page's EventSource opens a new one.
class EventStream : public QObject
{
    Q_OBJECT

public:
    // The socket becomes the stream's; its request is read. Its times run on `clock`.
    EventStream(QTcpSocket *socket, const WebLimits &limits, Clock *clock,
                QObject *parent = nullptr);

    // Writes the answer's head and `first`, the event that starts the stream.
    void start(const QByteArray &first);
    void send(const QByteArray &event);
    // Drops the stream when its client has left bytes unsent too long.
    void review();

    qint64 heldBytes() const;
    // Since the client last took bytes, or since the stream started.
    qint64 idleMs() const;
    // Ends the connection at once, unsent bytes and all.
    void drop();

signals:
    // The connection is gone; emitted once.
    void finished(EventStream *stream);

private:
    void taken();
    void end();

    QTcpSocket *socket;
    const WebLimits limits;
    Clock *const clock;
    qint64 takenAtMs;
    bool ended = false;
};
