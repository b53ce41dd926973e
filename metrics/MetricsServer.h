#pragma once

#include "metrics/MetricsLimits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QVector>

class Clock;
class HttpRoutes;
class MetricsClient;
class MetricsListener;
class MetricsSource;

// Serves the monitor's metrics to Prometheus: GET and HEAD on /metrics, HTTP/1.0 and 1.1,
// persistent connections as the client asks.
//
// It runs in the event loop of the thread that made it, with a QTcpServer and one QTcpSocket
// per client, like everything else of the monitor, which has no other threads: an HTTP
// library with threads of its own would have to lock every channel for each scrape. Nothing
// here blocks, and what a client can make it hold is bounded by MetricsLimits. Connections
// beyond its bound of clients wait, with their requests, in the system's queue: every
// scrape that comes is answered in its turn, none is cut off for another.
class MetricsServer : public QObject
{
    Q_OBJECT

public:
    // The source must outlive the server; it is asked at each scrape.
    explicit MetricsServer(const MetricsSource &source, QObject *parent = nullptr);
    MetricsServer(const MetricsSource &source, const MetricsLimits &limits,
                  QObject *parent = nullptr);
    ~MetricsServer() override;

    // What else is served beside /metrics; null (the default) serves nothing else. The
    // routes must outlive the server.
    void setRoutes(HttpRoutes *served) { routes = served; }
    // The clock of the clients' deadlines and idle times (the system's by default); set
    // before listen(), it must outlive the server.
    void setClock(Clock *deadlines) { clock = deadlines; }

    // Port 0 picks a free one; port() tells which.
    bool listen(const QHostAddress &address, quint16 port);
    QHostAddress address() const;
    quint16 port() const;
    QString errorString() const;

    int clientCount() const { return clients.size(); }
    // What all clients hold together: request bytes, the sockets' read buffers, unsent bytes.
    qint64 heldBytes() const;

private:
    // Takes what connections there is room for, and stops taking more while there is none.
    void accept();
    // Closes the client idle longest of those that wait for a request; false when none does.
    bool closeIdlest();
    void forget(MetricsClient *client);
    const QByteArray &metricsText();

    const MetricsSource &source;
    const MetricsLimits limits;
    MetricsListener *server;
    HttpRoutes *routes = nullptr;
    Clock *clock;
    QVector<MetricsClient *> clients;
    QByteArray text; // the last scrape's text; its capacity is kept for the next
};
