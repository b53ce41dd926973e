#include "metrics/MetricsListener.h"

#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

MetricsListener::MetricsListener(const MetricsLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , limits(limits)
{
    // One taken connection waits in Qt's own queue when the server is full; the rest wait in
    // the system's, which costs the monitor nothing.
    setMaxPendingConnections(1);
}

bool MetricsListener::listenOn(const QHostAddress &address, quint16 port)
{
    if (!listen(address, port))
        return false;
    const int descriptor = int(socketDescriptor());
    // Qt 5 listens with a queue of 50; Linux takes a second listen() as a new length.
    ::listen(descriptor, limits.backlog);
    const int silent = limits.silentSeconds;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_DEFER_ACCEPT, &silent, sizeof silent);
    return true;
}

bool MetricsListener::systemHolds(qintptr descriptor)
{
    char byte = 0;
    return ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void MetricsListener::incomingConnection(qintptr descriptor)
{
    // As QTcpServer's own, with the read buffer bounded before the first byte is read.
    auto *socket = new QTcpSocket(this);
    socket->setReadBufferSize(limits.requestBytes);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
}
