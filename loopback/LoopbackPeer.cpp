/*
 * A loopback TCP server for tests that accepts one client at a time and gathers what it writes in
 * a single buffer. Taking a connection empties that buffer and ties it to the new socket, and the
 * receive waits then poll it through waitUntil, whose event loop lets readyRead fill it. Sending
 * and closing act on the current connection and do nothing without one.
 */
#include "loopback/LoopbackPeer.h"

#include "loopback/BoundedWait.h"

#include <QDeadlineTimer>
#include <QTest>

LoopbackPeer::LoopbackPeer()
{
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    server.listen(QHostAddress::LocalHost, 0);
}

bool LoopbackPeer::waitForClient(int timeoutMs)
{
    if (!waitUntil([this] { return server.hasPendingConnections(); }, timeoutMs))
        return false;
    connection.reset(server.nextPendingConnection());
    // The server would delete it with itself; this peer owns it instead.
    connection->setParent(nullptr);
    // What is sent goes out at once, rather than after the client's delayed acknowledgement
    // of the last piece.
    connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    input.clear();
    QObject::connect(connection.get(), &QIODevice::readyRead, connection.get(),
                     [this] { input += connection->readAll(); });
    return true;
}

bool LoopbackPeer::connectionPending(int settleMs)
{
    QTest::qWait(settleMs);
    return server.hasPendingConnections();
}

bool LoopbackPeer::waitForClientGone(int timeoutMs)
{
    // Without a connection this is false at once, with no wait.
    return connection
        && waitUntil([this] { return connection->state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void LoopbackPeer::send(const QByteArray &bytes)
{
    if (!connection)
        return;
    connection->write(bytes);
    connection->flush();
}

bool LoopbackPeer::sendWhole(const QByteArray &bytes, int timeoutMs)
{
    send(bytes);
    const QDeadlineTimer deadline(timeoutMs);
    // One call may hand over just part of the bytes, so it repeats with the time that remains.
    while (connection && connection->bytesToWrite() > 0 && !deadline.hasExpired())
        connection->waitForBytesWritten(int(deadline.remainingTime()));
    return connection && connection->bytesToWrite() == 0;
}

void LoopbackPeer::closeConnection()
{
    if (connection)
        connection->disconnectFromHost();
}

bool LoopbackPeer::waitForReceived(int count, int timeoutMs)
{
    return waitUntil([this, count] { return input.size() >= count; }, timeoutMs);
}

QByteArray LoopbackPeer::takeLine(int timeoutMs)
{
    if (!waitUntil([this] { return input.contains('\n'); }, timeoutMs))
        return QByteArray();
    // With "ab\ncd" received, end is 3: "ab\n" is returned and "cd" stays for the next call. After
    // a timeout the partial line stays in the buffer too.
    const int end = input.indexOf('\n') + 1;
    const QByteArray line = input.left(end);
    input.remove(0, end);
    return line;
}
