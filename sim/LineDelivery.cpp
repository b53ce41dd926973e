#include "sim/LineDelivery.h"

#include <QTcpSocket>

LineDelivery::LineDelivery(QTcpSocket *socket, bool byteByByte, int delayMs, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , byteByByte(byteByByte)
    , delayMs(delayMs)
{
    // Without it, bytes written one by one would wait for each other's acknowledgements and
    // leave together.
    if (byteByByte)
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &LineDelivery::sendDue);
}

void LineDelivery::write(const QByteArray &bytes)
{
    enqueue({ clock.elapsed() + delayMs, bytes, false });
}

void LineDelivery::closeAfterWrites()
{
    enqueue({ clock.elapsed() + delayMs, QByteArray(), true });
}

void LineDelivery::enqueue(Pending pending)
{
    if (delayMs == 0 && queue.empty()) {
        send(pending);
        return;
    }
    queue.push_back(std::move(pending));
    // A running timer is already set for an entry further ahead, so it is left alone.
    if (!timer.isActive())
        timer.start(int(std::max<qint64>(0, queue.front().due - clock.elapsed())));
}

void LineDelivery::sendDue()
{
    while (!queue.empty() && queue.front().due <= clock.elapsed()) {
        const Pending pending = std::move(queue.front());
        queue.pop_front();
        send(pending);
    }
    if (!queue.empty())
        timer.start(int(std::max<qint64>(0, queue.front().due - clock.elapsed())));
}

void LineDelivery::send(const Pending &pending)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (pending.close) {
        // Qt still sends what it has buffered before it closes. Entries that come later are
        // dropped by the state check above.
        socket->disconnectFromHost();
        return;
    }
    if (!byteByByte) {
        socket->write(pending.bytes);
        return;
    }
    for (const char byte : pending.bytes) {
        socket->write(&byte, 1);
        // Without the flush, Qt could gather the bytes in its buffer and send them together.
        socket->flush();
    }
}
