#pragma once

#include "sim/SystemNode.h"

#include <QHash>
#include <QObject>

class ClientConnection;
class SimLog;

// Delivers every client line by the node part of its receiver: to the connected client of
// that name, or to a node inside the server. Answers of the server's own nodes go back on the
// connection the request came in on; their events go to the nodes registered with System.
class Router : public QObject
{
    Q_OBJECT

public:
    explicit Router(SimLog &log, QObject *parent = nullptr);

    // A node inside the server; the router does not take ownership.
    void addNode(SimNode *node);
    bool isBuiltIn(const QString &name) const { return nodes.contains(name); }
    bool isConnected(const QString &name) const { return clients.contains(name); }

    // An accepted client, under its name.
    void attach(ClientConnection *client);
    void detach(ClientConnection *client);

    void route(ClientConnection *from, const QByteArray &raw, const QString &text);

private:
    void publish(const QString &node, const QString &text);

    SimLog &log;
    SystemNode system;
    QHash<QString, SimNode *> nodes;
    QHash<QString, ClientConnection *> clients;
};
