#include "metrics/MetricsClient.h"

#include "clock/Clock.h"
#include "metrics/HttpReply.h"
#include "metrics/HttpRequest.h"
#include "metrics/HttpRoutes.h"
#include "metrics/MetricsListener.h"
#include "metrics/MetricsText.h"

#include <QTcpSocket>

namespace {

const char plainText[] = "text/plain; charset=utf-8";

} // namespace

MetricsClient::MetricsClient(QTcpSocket *socket, const MetricsLimits &limits, Clock *clock,
                             std::function<const QByteArray &()> metricsText, HttpRoutes *routes,
                             QObject *parent)
    : QObject(parent)
    , socket(socket)
    , limits(limits)
    , metricsText(std::move(metricsText))
    , routes(routes)
    , clock(clock)
    , deadline(clock)
    , activityMs(clock->monotonicMs())
{
    socket->setParent(this);
    // Qt stops taking bytes from the system once this many wait unread, so a client that
    // sends more than it may is held back by TCP, not by the monitor's memory.
    socket->setReadBufferSize(limits.requestBytes);
    deadline.setSingleShot(true);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        activityMs = this->clock->monotonicMs();
        readRequests();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, &MetricsClient::bytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &MetricsClient::end);
    connect(&deadline, &ClockTimer::timeout, this, &MetricsClient::deadlinePassed);
}

void MetricsClient::start()
{
    waitForRequest();
    // What came while the connection waited in the server's queue has had its readyRead.
    readRequests();
}

qint64 MetricsClient::idleMs() const
{
    return clock->monotonicMs() - activityMs;
}

qint64 MetricsClient::heldBytes() const
{
    return request.size() + socket->bytesAvailable() + socket->bytesToWrite();
}

bool MetricsClient::isWaiting() const
{
    return !writing && !closing && request.isEmpty() && socket->bytesAvailable() == 0
        && !MetricsListener::systemHolds(socket->socketDescriptor());
}

void MetricsClient::drop()
{
    // abort may emit disconnected at once and so run `end` by itself; `ended` keeps the second
    // call from reporting again.
    socket->abort();
    end();
}

void MetricsClient::end()
{
    if (ended)
        return;
    ended = true;
    deadline.stop();
    emit finished(this);
}

void MetricsClient::waitForRequest()
{
    writing = false;
    // Arriving bytes do not restart this timer, so a head sent in small pieces gets no extra time.
    deadline.start(limits.requestTimeoutMs);
}

void MetricsClient::readRequests()
{
    while (!writing && !closing && !ended) {
        const qint64 room = limits.requestBytes + 1 - request.size();
        if (room > 0)
            request += socket->read(room);
        const HttpRequest head = parseHttpRequest(request.constData(), request.size());
        if (head.status == HttpRequest::Status::Complete) {
            request.remove(0, int(head.headLength));
            route(head);
        } else if (head.status != HttpRequest::Status::Incomplete) {
            answer(HttpReply::to(head));
        } else if (request.size() > limits.requestBytes) {
            answer(HttpReply::tooLarge());
        } else {
            return;
        }
    }
}

void MetricsClient::route(const HttpRequest &head)
{
    if (!routes || head.path == "/metrics") {
        answer(HttpReply::to(head));
        return;
    }
    // A stream's GET with nothing after it: a body or a pipelined request would be the
    // stream's to read, and a stream reads nothing.
    if (routes->isStream(head.path) && head.method == "GET" && !head.hasBody && request.isEmpty()) {
        handOver();
        return;
    }
    HttpContent document;
    const bool served = routes->content(head.path, &document);
    answer(HttpReply::to(head, served), document);
}

void MetricsClient::handOver()
{
    deadline.stop();
    socket->disconnect(this);
    socket->setParent(nullptr);
    QTcpSocket *taken = socket;
    socket = nullptr;
    ended = true;
    routes->takeStream(taken);
    emit finished(this);
}

void MetricsClient::answer(const HttpReply &reply, const HttpContent &document)
{
    if (reply.status != 200) {
        answer(reply);
        return;
    }
    HttpReply withFields = reply;
    withFields.fields = document.fields;
    send(withFields, document.contentType, document.body);
}

void MetricsClient::answer(const HttpReply &reply)
{
    if (reply.metrics)
        send(reply, MetricsText::contentType, metricsText());
    else
        send(reply, plainText, reply.plainBody());
}

void MetricsClient::send(const HttpReply &reply, const char *contentType, const QByteArray &body)
{
    socket->write(reply.head(contentType, body.size()));
    if (reply.withBody)
        socket->write(body);
    writing = true;
    deadline.start(limits.writeTimeoutMs);
    if (reply.close)
        close();
}

void MetricsClient::close()
{
    closing = true;
    request.clear();
    // Started before disconnecting, as the disconnection may come at once and `end` must be what
    // stops the timer last.
    deadline.start(limits.writeTimeoutMs);
    // Closes once what is written is handed to the system; the deadline drops it otherwise.
    socket->disconnectFromHost();
}

void MetricsClient::bytesWritten()
{
    activityMs = clock->monotonicMs();
    if (socket->bytesToWrite() > 0 || closing)
        return;
    waitForRequest();
    readRequests();
    emit answered();
}

void MetricsClient::deadlinePassed()
{
    if (writing || closing) {
        // An answer the client has not taken in time.
        drop();
    } else if (request.isEmpty() && socket->bytesAvailable() == 0) {
        // An idle persistent connection.
        close();
    } else {
        // Part of a request has come, so the client is told why the connection ends.
        answer(HttpReply::timedOut());
    }
}
