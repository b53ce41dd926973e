#pragma once

#include "sim/SimNode.h"

#include <QMap>
#include <QStringList>

// The server's node "System": takes "flgon <node>", which registers the sender's node for the
// events of <node>, and the monitor's level-alert events, which are only there to be seen in
// the log.
class SystemNode : public SimNode
{
    Q_OBJECT

public:
    using SimNode::SimNode;

    static QString nodeName() { return QStringLiteral("System"); }
    QString name() const override { return nodeName(); }
    QVector<QByteArray> handle(const SMsg &msg) override;

    // In the order they registered.
    QStringList subscribersOf(const QString &node) const { return subscribers.value(node); }
    // A node that left the server gets nothing more until it registers again.
    void forget(const QString &subscriber);

private:
    QMap<QString, QStringList> subscribers;
};
