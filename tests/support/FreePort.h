#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A port of 127.0.0.1 that no one listens on now, for a server under test to be given.
inline quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
