/*
 * Takes connections on the loopback address and decides who gets in. A new socket is wrapped in a
 * ClientConnection with a random challenge; the client's reply comes to checkReply(), where
 * refusal() gives the verdict, and only an accepted connection is attached to the router. Received
 * lines go from the connection straight to Router::route(), and release() cleans up when the
 * connection closes.
 */
#include "sim/SimServer.h"

#include "client/KeyFile.h"
#include "sim/ClientConnection.h"
#include "sim/LineSplitter.h"
#include "sim/Router.h"
#include "sim/SimLog.h"

#include <QRandomGenerator>
#include <QTcpSocket>

SimServer::SimServer(const QStringList &keys, Router &router, SimLog &log, const FaultPlan &faults,
                     const QStringList &channels, QObject *parent)
    : QObject(parent)
    , keys(keys)
    , router(router)
    , log(log)
    , faults(faults)
    , channels(channels)
{
    connect(&tcpServer, &QTcpServer::newConnection, this, &SimServer::takeConnections);
}

bool SimServer::listen(quint16 port)
{
    return tcpServer.listen(QHostAddress::LocalHost, port);
}

void SimServer::takeConnections()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is drained
    // until it gives null.
    while (QTcpSocket *socket = tcpServer.nextPendingConnection()) {
        if (lowDelay)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // From 0 to 999999; refusal() reads it back from the connection to find the expected key.
        const int challenge = int(QRandomGenerator::global()->bounded(1000000u));
        auto *connection = new ClientConnection(socket, challenge, faults, channels, this);
        log.event(QStringLiteral("connected ") + connection->peer());
        connect(connection, &ClientConnection::replied, this, &SimServer::checkReply);
        connect(connection, &ClientConnection::lineReceived, &router, &Router::route);
        connect(connection, &ClientConnection::overlongDropped, this,
                [this](ClientConnection *from) {
                    log.event(QStringLiteral("ignored %1 line over %2 bytes")
                                  .arg(from->peer())
                                  .arg(LineSplitter::maxLineBytes));
                });
        connect(connection, &ClientConnection::closed, this, &SimServer::release);
        connect(connection, &ClientConnection::faultMade, this,
                [this](ClientConnection *on, const QString &what) {
                    log.event(QStringLiteral("fault %1 %2").arg(on->peer(), what));
                });
    }
}

void SimServer::checkReply(ClientConnection *connection, const QString &name, const QString &key)
{
    const QString reason = refusal(*connection, name, key);
    if (!reason.isEmpty()) {
        // The key the client sent is never written anywhere.
        log.event(QStringLiteral("refused %1 %2").arg(connection->peer(), reason));
        connection->refuse();
        return;
    }
    // attach() is handed the connection alone, so the name is set on it first.
    connection->accept(name);
    router.attach(connection);
    log.event(QStringLiteral("accepted %1 %2").arg(connection->peer(), name));
}

QString SimServer::refusal(const ClientConnection &connection, const QString &name,
                           const QString &key) const
{
    if (name.isEmpty())
        return QStringLiteral("no name given");
    // Lines are routed by the node part of an address, which ends at its last ".".
    if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('>')))
        return QStringLiteral("name %1 cannot be addressed").arg(name);
    if (router.isBuiltIn(name))
        return QStringLiteral("name %1 belongs to a node of the server").arg(name);
    // The expected key depends on this connection's challenge, so a key that fits one connection
    // may be wrong for the next. The fault is tested afterwards, so a wrong key is logged as such
    // even when the fault refuses everyone.
    if (key != KeyFile::keyAt(keys, connection.challenge()))
        return QStringLiteral("wrong key for %1").arg(name);
    if (faults.refuse)
        return QStringLiteral("every key for %1 (fault)").arg(name);
    // The connection that holds the name stays; the newcomer is turned away.
    if (router.isConnected(name))
        return QStringLiteral("%1 is already connected").arg(name);
    return QString();
}

void SimServer::release(ClientConnection *connection)
{
    // Also called for connections that were never accepted and so never attached.
    router.detach(connection);
    const QString who
        = connection->isAccepted() ? QLatin1Char(' ') + connection->name() : QString();
    log.event(QStringLiteral("disconnected ") + connection->peer() + who);
    // This runs inside a signal of the connection, so deleting it outright would destroy the
    // object while its own code is still running.
    connection->deleteLater();
}
