#pragma once

#include "clock/ClockTimer.h"
#include "metrics/MetricsLimits.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class Clock;
class HttpRoutes;
class QTcpSocket;
struct HttpContent;
struct HttpReply;
struct HttpRequest;

// One client connection of the metrics server: reads request heads, one at a time, and
// writes each answer before it reads the next, so that a client that sends without reading
// piles up nothing but one answer and its own bounded request bytes.
class MetricsClient : public QObject
{
    Q_OBJECT

public:
    // The socket becomes the client's. `metricsText` gives the text of a metrics answer;
    // `routes`, when not null, what else is served, and it must outlive the client. The
    // deadlines and the idle time run on `clock`, which must outlive the client.
    MetricsClient(QTcpSocket *socket, const MetricsLimits &limits, Clock *clock,
                  std::function<const QByteArray &()> metricsText, HttpRoutes *routes = nullptr,
                  QObject *parent = nullptr);

    // Starts serving, once the client's signals are connected: it may answer at once.
    void start();

    // Since the last byte in either direction.
    qint64 idleMs() const;
    // Request bytes read and not yet answered, in the socket's read buffer, and not yet sent.
    qint64 heldBytes() const;
    // Between requests with nothing of the next one come: nothing read, nothing in the
    // socket or the system, no answer being sent. Only such a client may be closed for
    // another.
    bool isWaiting() const;
    // Ends the connection at once, unsent bytes and all.
    void drop();

signals:
    // An answer is sent whole; the client may be waiting for its next request now.
    void answered();
    // The connection is gone; emitted once.
    void finished(MetricsClient *client);

private:
    void readRequests();
    void route(const HttpRequest &head);
    void answer(const HttpReply &reply);
    void answer(const HttpReply &reply, const HttpContent &document);
    void send(const HttpReply &reply, const char *contentType, const QByteArray &body);
    // Hands the connection to the routes' stream and ends the client.
    void handOver();
    void bytesWritten();
    void deadlinePassed();
    void waitForRequest();
    void close();
    void end();

    QTcpSocket *socket;
    const MetricsLimits limits;
    std::function<const QByteArray &()> metricsText;
    HttpRoutes *routes;
    QByteArray request;
    Clock *clock;
    ClockTimer deadline;
    qint64 activityMs = 0; // the clock's time of the last byte in either direction
    bool writing = false;
    bool closing = false;
    bool ended = false;
};
