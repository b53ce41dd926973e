/*
 * Keeps, for each node name, the nodes registered for its events.
 */
#include "sim/SystemNode.h"

#include "client/SMsg.h"

QVector<QByteArray> SystemNode::handle(const SMsg &msg)
{
    // Answers and events ("_LevelAlert") want no reply.
    if (msg.kind != SMsg::Ask)
        return {};
    if (msg.command != QLatin1String("flgon"))
        return { errorAnswer(msg, QStringLiteral("Unknown command")) };
    if (msg.paramList.isEmpty())
        return { errorAnswer(msg, QStringLiteral("flgon needs a node name")) };
    // The named node is not looked up: operator[] starts an empty list for a new name. Registering
    // twice keeps the first place.
    QStringList &list = subscribers[msg.paramList.first()];
    if (!list.contains(msg.senderNode))
        list.append(msg.senderNode);
    return {};
}

void SystemNode::forget(const QString &subscriber)
{
    for (QStringList &list : subscribers)
        list.removeAll(subscriber);
}
