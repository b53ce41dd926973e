#include "sim/Router.h"

#include "client/SMsg.h"
#include "sim/ClientConnection.h"
#include "sim/SimLog.h"

Router::Router(SimLog &log, QObject *parent)
    : QObject(parent)
    , log(log)
{
    addNode(&system);
}

void Router::addNode(SimNode *node)
{
    // Only the pointer is kept, here and in the lambda, so the node must live as long as the
    // router uses it.
    nodes.insert(node->name(), node);
    connect(node, &SimNode::raised, this,
            [this, node](const QString &text) { publish(node->name(), text); });
    connect(node, &SimNode::note, this, [this](const QString &text) { log.event(text); });
}

void Router::attach(ClientConnection *client)
{
    clients.insert(client->name(), client);
}

void Router::detach(ClientConnection *client)
{
    // Another connection may hold the name by now; its entry and its subscriptions must survive
    // this one's departure.
    if (clients.value(client->name()) != client)
        return;
    clients.remove(client->name());
    system.forget(client->name());
}

void Router::route(ClientConnection *from, const QByteArray &raw, const QString &text)
{
    SMsg msg;
    QString line = text;
    if (msg.Parse(line) == SMsg::Malformed) {
        log.event(QStringLiteral("ignored %1 malformed line: %2").arg(from->peer(), line));
        return;
    }
    log.received(msg.receiverNode, line);
    if (ClientConnection *client = clients.value(msg.receiverNode)) {
        // The received bytes go on as they came, with the newline put back.
        client->writeLine(raw + '\n');
        return;
    }
    if (SimNode *node = nodes.value(msg.receiverNode)) {
        for (const QByteArray &answer : node->handle(msg))
            from->writeLine(answer);
        return;
    }
    from->writeLine(SimNode::errorAnswer(msg, QStringLiteral("Unknown node ") + msg.receiverNode));
}

void Router::publish(const QString &node, const QString &text)
{
    for (const QString &subscriber : system.subscribersOf(node)) {
        // A subscriber that is not connected is skipped.
        if (ClientConnection *client = clients.value(subscriber))
            client->writeLine(
                (node + QLatin1Char('>') + subscriber + QLatin1Char(' ') + text + QLatin1Char('\n'))
                    .toLatin1());
    }
}
