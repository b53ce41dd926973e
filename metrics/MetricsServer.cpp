/*
 * Accepts connections, gives each to a MetricsClient of its own and keeps the list of those alive.
 * A client asks back through a callback for the metrics text, which is written anew from the
 * source into one buffer shared by all clients. When a client reports that it has finished, it
 * leaves the list and is deleted later.
 */
#include "MetricsServer.h"

#include "MetricsClient.h"
#include "MetricsText.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

MetricsServer::MetricsServer(const MetricsSource &source, QObject *parent)
    : MetricsServer(source, MetricsLimits(), parent)
{
}

MetricsServer::MetricsServer(const MetricsSource &source, const MetricsLimits &limits,
                             QObject *parent)
    : QObject(parent)
    , source(source)
    , limits(limits)
    , server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &MetricsServer::accept);
}

// QObject deletes the children after this class's members are gone, when `forget` would reach a
// destroyed list.
MetricsServer::~MetricsServer()
{
    // The clients go with the server; none of them may call back into it meanwhile.
    for (MetricsClient *client : qAsConst(clients))
        client->disconnect(this);
}

bool MetricsServer::listen(const QHostAddress &address, quint16 port)
{
    return server->listen(address, port);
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
    // One signal may stand for several waiting connections.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        // drop() reports back at once and `forget` shortens the list, so with 32 clients a new one
        // makes it 31, then 32 again.
        if (clients.size() >= limits.clients) {
            const auto idlest
                = std::max_element(clients.cbegin(), clients.cend(),
                                   [](const MetricsClient *a, const MetricsClient *b) {
                                       return a->idleMs() < b->idleMs();
                                   });
            (*idlest)->drop();
        }
        // Without its spelled-out return type the lambda would return a copy, not the shared
        // buffer.
        auto *client = new MetricsClient(
            socket, limits, [this]() -> const QByteArray & { return metricsText(); }, this);
        connect(client, &MetricsClient::finished, this, &MetricsServer::forget);
        clients.append(client);
    }
}

void MetricsServer::forget(MetricsClient *client)
{
    clients.removeOne(client);
    // The signal comes from inside the client's own code, which still has to return.
    client->deleteLater();
}

const QByteArray &MetricsServer::metricsText()
{
    MetricsText::write(source, text);
    return text;
}
