#include "web/EventStream.h"

#include "clock/Clock.h"
#include "web/WebHeaders.h"

#include <QTcpSocket>

EventStream::EventStream(QTcpSocket *socket, const WebLimits &limits, Clock *clock, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , limits(limits)
    , clock(clock)
    , takenAtMs(clock->monotonicMs())
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limits.sendBufferBytes);
    // A stream is never read: whatever the client sends after its request is passed over, so
    // that nothing piles up and its closing is seen.
    connect(socket, &QTcpSocket::readyRead, this, [this] { this->socket->readAll(); });
    connect(socket, &QTcpSocket::bytesWritten, this, &EventStream::taken);
    connect(socket, &QTcpSocket::disconnected, this, &EventStream::end);
}

void EventStream::start(const QByteArray &first)
{
    socket->write(WebHeaders::eventStreamHead());
    send(first);
    socket->readAll();
    if (socket->state() != QAbstractSocket::ConnectedState)
        end();
}

void EventStream::send(const QByteArray &event)
{
    if (ended)
        return;
    if (socket->bytesToWrite() + event.size() > limits.heldBytes) {
        drop();
        return;
    }
    socket->write(event);
    // Handed to the system now rather than on the next turn of the event loop: with sixteen
    // streams that is sixteen turns a frame fewer.
    socket->flush();
}

void EventStream::review()
{
    if (socket->bytesToWrite() > 0 && idleMs() >= limits.unreadMs)
        drop();
}

qint64 EventStream::heldBytes() const
{
    return socket->bytesToWrite() + socket->bytesAvailable();
}

qint64 EventStream::idleMs() const
{
    return clock->monotonicMs() - takenAtMs;
}

void EventStream::drop()
{
    socket->abort();
    end();
}

void EventStream::taken()
{
    takenAtMs = clock->monotonicMs();
}

void EventStream::end()
{
    if (ended)
        return;
    ended = true;
    emit finished(this);
}
