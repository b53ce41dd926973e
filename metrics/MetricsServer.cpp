/*
 * Keeps the connected metrics clients within limits.clients and gives each the text it answers
 * with. A new connection, and later a client's answered or finished signal, runs accept(), which
 * takes waiting connections until none is left or no room can be made. A client that finishes goes
 * through forget(). The clients share one text buffer, which is written anew from the source each
 * time a client asks for it.
 */
#include "metrics/MetricsServer.h"

#include "clock/Clock.h"
#include "metrics/MetricsClient.h"
#include "metrics/MetricsListener.h"
#include "metrics/MetricsText.h"

#include <QTcpSocket>

MetricsServer::MetricsServer(const MetricsSource &source, QObject *parent)
    : MetricsServer(source, MetricsLimits(), parent)
{
}

MetricsServer::MetricsServer(const MetricsSource &source, const MetricsLimits &limits,
                             QObject *parent)
    : QObject(parent)
    , source(source)
    , limits(limits)
    , server(new MetricsListener(limits, this))
    , clock(Clock::system())
{
    connect(server, &MetricsListener::newConnection, this, &MetricsServer::accept);
}

MetricsServer::~MetricsServer()
{
    // The clients go with the server; none of them may call back into it meanwhile.
    for (MetricsClient *client : qAsConst(clients))
        client->disconnect(this);
}

bool MetricsServer::listen(const QHostAddress &address, quint16 port)
{
    return server->listenOn(address, port);
}

QHostAddress MetricsServer::address() const
{
    return server->serverAddress();
}

quint16 MetricsServer::port() const
{
    return server->serverPort();
}

QString MetricsServer::errorString() const
{
    return server->errorString();
}

qint64 MetricsServer::heldBytes() const
{
    qint64 held = 0;
    for (const MetricsClient *client : clients)
        held += client->heldBytes();
    return held;
}

void MetricsServer::accept()
{
    while (server->hasPendingConnections()) {
        // With a limit of 2 and two clients held, a third connection is taken only if
        // closeIdlest() finds one of them waiting to drop.
        if (clients.size() >= limits.clients && !closeIdlest()) {
            // Until a client waits or ends; the connection stays in the queue meanwhile.
            server->pauseAccepting();
            return;
        }
        QTcpSocket *socket = server->nextPendingConnection();
        if (socket->state() != QAbstractSocket::ConnectedState) {
            // Its client gave up while it waited.
            delete socket;
            continue;
        }
        auto *client = new MetricsClient(
            socket, limits, clock, [this]() -> const QByteArray & { return metricsText(); }, routes,
            this);
        // This connection runs at once and the queued accept() below runs later, so the client is
        // off the list before the room is counted.
        connect(client, &MetricsClient::finished, this, &MetricsServer::forget);
        // Room for a waiting connection, taken once the client's own signal has returned.
        connect(client, &MetricsClient::answered, this, &MetricsServer::accept,
                Qt::QueuedConnection);
        connect(client, &MetricsClient::finished, this, &MetricsServer::accept,
                Qt::QueuedConnection);
        // Listed before start(), so that forget() finds the client however early it finishes.
        clients.append(client);
        client->start();
    }
    server->resumeAccepting();
}

bool MetricsServer::closeIdlest()
{
    MetricsClient *idlest = nullptr;
    for (MetricsClient *client : qAsConst(clients)) {
        // On equal idle times the earlier client in the list stays the choice, as only a longer
        // time replaces it.
        if (client->isWaiting() && (!idlest || client->idleMs() > idlest->idleMs()))
            idlest = client;
    }
    if (!idlest)
        return false;
    idlest->drop();
    return true;
}

void MetricsServer::forget(MetricsClient *client)
{
    clients.removeOne(client);
    // Called from the client's own signal, so the client must live until that has returned.
    client->deleteLater();
}

const QByteArray &MetricsServer::metricsText()
{
    MetricsText::write(source, text);
    return text;
}
