#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A port of 127.0.0.1 that no one listens on now, for a server under test or a child process
// to be given; 0 when there is none.
inline quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
