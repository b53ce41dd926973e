#pragma once

#include "sim/FaultPlan.h"

#include <QObject>
#include <QStringList>
#include <QTcpServer>

class ClientConnection;
class Router;
class SimLog;

// Listens on the loopback address and lets a client in when its reply names a free node name
// with the key that its challenge selects.
class SimServer : public QObject
{
    Q_OBJECT

public:
    // `channels` are the addresses that the value answers of the faults come from.
    SimServer(const QStringList &keys, Router &router, SimLog &log, const FaultPlan &faults,
              const QStringList &channels, QObject *parent = nullptr);

    // Port 0 picks a free port; port() tells which.
    bool listen(quint16 port);
    quint16 port() const { return tcpServer.serverPort(); }
    QString errorString() const { return tcpServer.errorString(); }
    // Every line to a client goes out at once, not held back to join the next in one packet.
    void sendWithoutDelay() { lowDelay = true; }

private:
    void takeConnections();
    void checkReply(ClientConnection *connection, const QString &name, const QString &key);
    QString refusal(const ClientConnection &connection, const QString &name,
                    const QString &key) const;
    void release(ClientConnection *connection);

    QTcpServer tcpServer;
    QStringList keys;
    Router &router;
    SimLog &log;
    const FaultPlan faults;
    const QStringList channels;
    bool lowDelay = false;
};
