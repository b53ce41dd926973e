#include "HttpTestClient.h"
#include "clock/ManualClock.h"
#include "config/MetricsConfig.h"
#include "loopback/BoundedWait.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsSource.h"
#include "metrics/MetricsStart.h"
#include "metrics/MetricsText.h"

#include <QTcpServer>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The deadlines run on the test's clock, which passes them only when told; the sizes are the
// real ones.
MetricsLimits testLimits()
{
    MetricsLimits limits;
    limits.requestTimeoutMs = 400;
    limits.writeTimeoutMs = 800;
    return limits;
}

// Idle clients that stay while a test looks at which of them the server closes.
MetricsLimits patientLimits()
{
    MetricsLimits limits = testLimits();
    limits.requestTimeoutMs = 10000;
    return limits;
}

// Raises the open-file limit to what `connections` loopback connections, both of their ends,
// take; false when the system does not allow as many.
bool allowConnections(int connections)
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    const rlim_t needed = rlim_t(2 * connections + 64);
    if (files.rlim_cur >= needed)
        return true;
    if (files.rlim_max < needed)
        return false;
    files.rlim_cur = needed;
    return setrlimit(RLIMIT_NOFILE, &files) == 0;
}

using Clients = std::vector<std::unique_ptr<HttpTestClient>>;

MetricsSnapshot plant(int channels)
{
    MetricsSnapshot snapshot;
    snapshot.processMetrics = { true, 2, QStringLiteral("0.1") };
    for (int i = 0; i < channels; ++i) {
        ChannelMetrics channel;
        channel.module = QStringLiteral("Module %1").arg(i);
        channel.id = QString::number(i);
        channel.address = QStringLiteral("Counter%1.Ch%2").arg(i / 8).arg(i % 8);
        channel.hasValue = i % 5 != 0;
        channel.value = i * 0.037;
        channel.rawText = QString::number(i * 37);
        channel.level = i % 4;
        channel.ageSeconds = 0.25 * (i % 7);
        channel.counters = { quint64(100 + i), quint64(i % 3), quint64(i % 2) };
        snapshot.channels.append(channel);
    }
    return snapshot;
}

QByteArray textOf(const MetricsSource &source)
{
    QByteArray text;
    MetricsText::write(source, text);
    return text;
}

int metricsWarnings = 0;
QtMessageHandler nextHandler = nullptr;

void countMetricsWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "pelun.metrics") == 0)
        ++metricsWarnings;
    nextHandler(type, context, text);
}

enum class BadClient { Oversized, Slow, Silent, WrongMethod, WrongPath, Malformed, NeverReads };

} // namespace

Q_DECLARE_METATYPE(BadClient)

// The metrics server on a real loopback port: what it answers, how it keeps connections, and
// that no client can make it stop serving or hold more than its bounds. Its deadlines and idle
// times run on the test's clock.
class MetricsServerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void answers_data();
    void answers();
    void persistentConnection();
    void pipelinedRequests();
    void valuesAreTakenAtEachScrape();
    void badClients_data();
    void badClients();
    void manyClients();
    void scrapeAmongIdleConnections();
    void burstOfScrapes();
    void pendingRequestsAreNotCutOff();
    void offByDefault();
    void portTakenWarnsOnce();

private:
    // A server on a free loopback port serving `source`, its deadlines on `clock`.
    std::unique_ptr<MetricsServer> serve(const MetricsSource &source,
                                         const MetricsLimits &limits = testLimits());
    // A scrape on a new connection is served in full.
    void checkServes(MetricsServer &server, const MetricsSource &source);
    // The server lets go of every client, and of every byte it held for them.
    void checkHoldsNothing(MetricsServer &server);

    // Lets the time of every deadline pass, until the server has let go of every client;
    // `watch` is called on the way.
    bool advanceUntilNoClient(MetricsServer &server, const std::function<void()> &watch = {});

    MetricsSnapshot snapshot;
    ManualClock clock;
};

void MetricsServerTest::init()
{
    snapshot = plant(3);
}

std::unique_ptr<MetricsServer> MetricsServerTest::serve(const MetricsSource &source,
                                                        const MetricsLimits &limits)
{
    auto server = std::make_unique<MetricsServer>(source, limits);
    server->setClock(&clock);
    if (!server->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on 127.0.0.1: %s", qPrintable(server->errorString()));
    return server;
}

void MetricsServerTest::checkServes(MetricsServer &server, const MetricsSource &source)
{
    HttpTestClient client;
    QVERIFY(client.connectTo(server.port()));
    client.send(httpRequest("GET"));
    const std::optional<HttpAnswer> answer = client.next();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QCOMPARE(answer->body, textOf(source));
}

bool MetricsServerTest::advanceUntilNoClient(MetricsServer &server,
                                             const std::function<void()> &watch)
{
    const MetricsLimits limits = testLimits();
    // Each step passes every deadline a client may have; a client it does not end at once
    // ends on a later event of its socket, which asks again.
    return waitUntil(
        [&] {
            if (watch)
                watch();
            if (server.clientCount() == 0)
                return true;
            clock.advance(std::max(limits.requestTimeoutMs, limits.writeTimeoutMs));
            return server.clientCount() == 0;
        },
        10000);
}

void MetricsServerTest::checkHoldsNothing(MetricsServer &server)
{
    QVERIFY2(waitUntil([&] { return server.clientCount() == 0; }, 5000),
             qPrintable(QString::number(server.clientCount())));
    QCOMPARE(server.heldBytes(), 0);
}

void MetricsServerTest::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("metrics"); // the body is the metrics text (or its length, for HEAD)
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("closed");

    QTest::newRow("GET /metrics, HTTP/1.1") << httpRequest("GET") << 200 << true << true << false;
    QTest::newRow("HEAD /metrics: its head, no body")
        << httpRequest("HEAD") << 200 << true << false << false;
    QTest::newRow("GET /metrics, HTTP/1.0: closed after")
        << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << 200 << true << true << true;
    QTest::newRow("HTTP/1.0 with keep-alive stays")
        << QByteArray("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << 200 << true
        << true << false;
    QTest::newRow("HTTP/1.1 asking to close")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n") << 200
        << true << true << true;
    QTest::newRow("another path: 404") << httpRequest("GET", "/") << 404 << false << true << false;
    QTest::newRow("another method: 405") << httpRequest("DELETE") << 405 << false << true << false;
    QTest::newRow("a method with a body: 405 and closed")
        << QByteArray("POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nabcd") << 405
        << false << true << true;
    QTest::newRow("malformed: 400 and closed")
        << QByteArray("hello\r\n") << 400 << false << true << true;
    QTest::newRow("HTTP/2 request line: 505 and closed")
        << QByteArray("GET /metrics HTTP/2.0\r\n\r\n") << 505 << false << true << true;
}

void MetricsServerTest::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, metrics);
    QFETCH(bool, withBody);
    QFETCH(bool, closed);
    const auto server = serve(snapshot);
    HttpTestClient client;
    QVERIFY(client.connectTo(server->port()));
    client.send(request);
    const std::optional<HttpAnswer> answer = client.next(withBody);
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    QVERIFY(answer->statusLine.startsWith("HTTP/1.1 "));
    QVERIFY(answer->fields.contains("date"));
    const QByteArray text = textOf(snapshot);
    if (metrics) {
        QCOMPARE(answer->fields.value("content-type"), QByteArray("text/plain; version=0.0.4"));
        QCOMPARE(answer->fields.value("content-length"), QByteArray::number(text.size()));
        QCOMPARE(answer->body, withBody ? text : QByteArray());
    } else {
        QCOMPARE(answer->fields.value("content-type"), QByteArray("text/plain; charset=utf-8"));
        QCOMPARE(answer->body, answer->statusLine.mid(13) + '\n');
    }
    QCOMPARE(answer->fields.value("allow"), status == 405 ? QByteArray("GET, HEAD") : QByteArray());
    QCOMPARE(answer->fields.value("connection"),
             closed ? QByteArray("close") : QByteArray("keep-alive"));
    if (closed) {
        QVERIFY(client.waitForClosed());
        QVERIFY(client.unread().isEmpty());
    } else {
        client.send(httpRequest("GET"));
        const std::optional<HttpAnswer> again = client.next();
        QVERIFY(again);
        QCOMPARE(again->body, text);
    }
    checkServes(*server, snapshot);
}

// One connection, many scrapes: it stays open between them, and closes, without an answer,
// once it has been idle for the request timeout.
void MetricsServerTest::persistentConnection()
{
    const auto server = serve(snapshot);
    HttpTestClient client;
    QVERIFY(client.connectTo(server->port()));
    for (int scrape = 0; scrape < 5; ++scrape) {
        client.send(httpRequest("GET"));
        const std::optional<HttpAnswer> answer = client.next();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        QCOMPARE(server->clientCount(), 1);
    }
    clock.advance(testLimits().requestTimeoutMs - 1);
    QCOMPARE(server->clientCount(), 1);
    clock.advance(1);
    QVERIFY(client.waitForClosed());
    QVERIFY(client.unread().isEmpty());
    checkHoldsNothing(*server);
}

// Requests sent together are answered in their order, one answer each.
void MetricsServerTest::pipelinedRequests()
{
    const auto server = serve(snapshot);
    HttpTestClient client;
    QVERIFY(client.connectTo(server->port()));
    client.send(httpRequest("GET") + httpRequest("HEAD") + httpRequest("GET", "/x")
                + "GET /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"
                + httpRequest("GET"));
    const QByteArray text = textOf(snapshot);
    const std::optional<HttpAnswer> first = client.next();
    const std::optional<HttpAnswer> head = client.next(false);
    const std::optional<HttpAnswer> missing = client.next();
    const std::optional<HttpAnswer> last = client.next();
    QVERIFY(first && head && missing && last);
    QCOMPARE(first->body, text);
    QCOMPARE(head->fields.value("content-length"), QByteArray::number(text.size()));
    QCOMPARE(missing->status, 404);
    QCOMPARE(last->body, text);
    // Nothing after the request that asked to close.
    QVERIFY(client.waitForClosed());
    QVERIFY(client.unread().isEmpty());
}

void MetricsServerTest::valuesAreTakenAtEachScrape()
{
    const auto server = serve(snapshot);
    checkServes(*server, snapshot);
    snapshot.channels[1].value = 7.125;
    snapshot.channels[1].counters.valuesTotal += 1;
    snapshot.processMetrics.connected = false;
    snapshot.channels.append(plant(4).channels.last());
    checkServes(*server, snapshot);
}

void MetricsServerTest::badClients_data()
{
    QTest::addColumn<BadClient>("bad");
    QTest::addColumn<int>("status"); // of the answer it gets; 0 for none
    QTest::newRow("a request head over 8 KiB") << BadClient::Oversized << 431;
    QTest::newRow("a request never finished") << BadClient::Slow << 408;
    QTest::newRow("a client that never sends") << BadClient::Silent << 0;
    QTest::newRow("a wrong method") << BadClient::WrongMethod << 405;
    QTest::newRow("a wrong path") << BadClient::WrongPath << 404;
    QTest::newRow("garbage") << BadClient::Malformed << 400;
    QTest::newRow("a client that sends and never reads") << BadClient::NeverReads << 0;
}

// Each bad client is let go of in the end, the server serves others meanwhile and after, and
// what it holds never exceeds its bounds and comes back to nothing.
void MetricsServerTest::badClients()
{
    QFETCH(BadClient, bad);
    // Large enough that the system's buffers of a client that does not read fill up.
    const MetricsSnapshot large = plant(400);
    const auto server = serve(large);
    const MetricsLimits limits = testLimits();
    const qint64 answerBytes = textOf(large).size() + 512;
    const qint64 bound = answerBytes + 2 * limits.requestBytes + 1;
    qint64 mostHeld = 0;
    const auto watch = [&] {
        mostHeld = std::max(mostHeld, server->heldBytes());
        return false;
    };
    const auto onlyWatch = [&] { watch(); };

    HttpTestClient client;
    QVERIFY(client.connectTo(server->port()));
    switch (bad) {
    case BadClient::Oversized:
        client.send("GET /metrics HTTP/1.1\r\nHost: h\r\nX-Padding: "
                    + QByteArray(3 * limits.requestBytes, 'a'));
        break;
    case BadClient::Slow:
        client.send("GET /metrics HTTP/1.1\r\nHost:");
        break;
    case BadClient::Silent:
        break;
    case BadClient::WrongMethod:
        client.send("BREW /metrics HTTP/1.1\r\nHost: h\r\n\r\n");
        break;
    case BadClient::WrongPath:
        client.send(httpRequest("GET", "/metrics/../etc/passwd"));
        break;
    case BadClient::Malformed:
        client.send(QByteArray("\x16\x03\x01\x00\xa5\x01\x00\n\xa1\x03\x03", 11));
        break;
    case BadClient::NeverReads:
        client.tcp().setReadBufferSize(1);
        QObject::disconnect(&client.tcp(), &QTcpSocket::readyRead, nullptr, nullptr);
        for (int i = 0; i < 400; ++i)
            client.send(httpRequest("GET"));
        break;
    }
    waitUntil(watch, 100);
    checkServes(*server, large);
    waitUntil(watch, 100);

    QFETCH(int, status);
    if (bad == BadClient::Slow) {
        // Its bytes are read, and then its time is up.
        QVERIFY(waitUntil([&] { return server->heldBytes() > 0; }, 5000));
        clock.advance(limits.requestTimeoutMs);
    }
    if (status != 0) {
        const std::optional<HttpAnswer> answer = client.next();
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        // An answer to a request that was read keeps the connection.
        const int kept = status == 404 || status == 405 ? 1 : 0;
        QVERIFY(waitUntil([&] { return server->clientCount() == kept; }, 2000));
    }
    // A silent connection is taken once the system has waited for its first bytes, and
    // closed at the request timeout.
    if (bad == BadClient::Silent) {
        QVERIFY(waitUntil(
            [&] {
                if (server->clientCount() > 0)
                    clock.advance(limits.requestTimeoutMs);
                return !client.isConnected();
            },
            10000));
    }
    // A client that does not read does not see the end of its connection either.
    QVERIFY(advanceUntilNoClient(*server, onlyWatch));
    QVERIFY2(mostHeld <= bound,
             qPrintable(QStringLiteral("held %1 bytes, bound %2").arg(mostHeld).arg(bound)));
    checkHoldsNothing(*server);
    checkServes(*server, large);
    checkHoldsNothing(*server);
}

// Past its limit of clients the server closes the one idle longest for each new one, so a
// scrape on a new connection is served however many clients hold on. (Each has scraped once,
// so the server takes it at once, in this order; silent ones come in the system's own order.)
void MetricsServerTest::manyClients()
{
    const auto server = serve(snapshot, patientLimits());
    const int limit = testLimits().clients;
    Clients idle;
    for (int i = 0; i < limit + 8; ++i) {
        idle.push_back(std::make_unique<HttpTestClient>());
        QVERIFY(idle.back()->connectTo(server->port()));
        idle.back()->send(httpRequest("GET"));
        const std::optional<HttpAnswer> answer = idle.back()->next();
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
        QCOMPARE(server->clientCount(), std::min(i + 1, limit));
        clock.advance(2);
    }
    checkServes(*server, snapshot);
    QVERIFY(server->clientCount() <= limit);
    // The first nine (eight, and one for the scrape) are gone, the later ones are still there.
    for (int i = 0; i < int(idle.size()); ++i)
        QVERIFY2(i < 9 ? idle[i]->waitForClosed(1000) : idle[i]->isConnected(),
                 qPrintable(QString::number(i)));
    idle.clear();
    checkHoldsNothing(*server);
}

// A scrape that comes after a thousand connections that send nothing is answered before any
// of them is even taken, and the idle ones are let go of without the server ever holding
// more than its limit.
void MetricsServerTest::scrapeAmongIdleConnections()
{
    const int connections = 1000;
    if (!allowConnections(connections + 1))
        QSKIP("the open-file limit is too low for this many connections");
    const auto server = serve(snapshot);
    const int limit = testLimits().clients;
    int mostClients = 0;
    const auto watch = [&] {
        mostClients = std::max(mostClients, server->clientCount());
        return false;
    };
    Clients idle;
    for (int i = 0; i < connections; ++i) {
        idle.push_back(std::make_unique<HttpTestClient>());
        idle.back()->startConnecting(server->port());
    }
    QVERIFY(waitUntil(
        [&] {
            watch();
            return std::all_of(idle.cbegin(), idle.cend(),
                               [](const auto &client) { return client->isConnected(); });
        },
        10000));
    checkServes(*server, snapshot);
    // Every idle one is taken in the end, and all but the last few closed for later ones.
    QVERIFY(waitUntil(
        [&] {
            watch();
            return std::count_if(idle.cbegin(), idle.cend(),
                                 [](const auto &client) { return !client->isConnected(); })
                == connections - limit;
        },
        10000));
    QCOMPARE(server->clientCount(), limit);
    QVERIFY2(mostClients <= limit, qPrintable(QString::number(mostClients)));
    checkServes(*server, snapshot);
    idle.clear();
    checkHoldsNothing(*server);
}

// Scrapes that come together, many times the limit of clients, are all answered in turn;
// none is cut off, and the server never holds more clients than its limit.
void MetricsServerTest::burstOfScrapes()
{
    const int scrapes = 300;
    if (!allowConnections(scrapes))
        QSKIP("the open-file limit is too low for this many connections");
    const MetricsSnapshot large = plant(100);
    const auto server = serve(large);
    const QByteArray text = textOf(large);
    Clients clients;
    for (int i = 0; i < scrapes; ++i) {
        clients.push_back(std::make_unique<HttpTestClient>());
        clients.back()->startConnecting(server->port());
        clients.back()->send(httpRequest("GET"));
    }
    QElapsedTimer burst;
    burst.start();
    int mostClients = 0;
    for (int i = 0; i < scrapes; ++i) {
        const std::optional<HttpAnswer> answer
            = clients[i]->next(true, std::max<int>(0, 15000 - int(burst.elapsed())));
        mostClients = std::max(mostClients, server->clientCount());
        QVERIFY2(answer, qPrintable(QStringLiteral("scrape %1 of %2").arg(i).arg(scrapes)));
        QCOMPARE(answer->status, 200);
        QCOMPARE(answer->body, text);
    }
    QVERIFY2(mostClients <= testLimits().clients, qPrintable(QString::number(mostClients)));
    clients.clear();
    checkHoldsNothing(*server);
}

// With every client in the middle of a request, a new scrape waits for room: each of them gets
// its own answer (here the timeout's), and then the scrape its own.
void MetricsServerTest::pendingRequestsAreNotCutOff()
{
    const auto server = serve(snapshot);
    const int limit = testLimits().clients;
    const QByteArray unfinished = "GET /metrics HTTP/1.1\r\nHost:";
    Clients slow;
    for (int i = 0; i < limit; ++i) {
        slow.push_back(std::make_unique<HttpTestClient>());
        QVERIFY(slow.back()->connectTo(server->port()));
        slow.back()->send(unfinished);
    }
    QVERIFY(waitUntil(
        [&] {
            return server->clientCount() == limit
                && server->heldBytes() == limit * unfinished.size();
        },
        5000));
    HttpTestClient scrape;
    scrape.startConnecting(server->port());
    scrape.send(httpRequest("GET"));
    clock.advance(testLimits().requestTimeoutMs);
    for (int i = 0; i < limit; ++i) {
        const std::optional<HttpAnswer> answer = slow[i]->next();
        QVERIFY2(answer, qPrintable(QString::number(i)));
        QCOMPARE(answer->status, 408);
    }
    const std::optional<HttpAnswer> answer = scrape.next();
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QCOMPARE(answer->body, textOf(snapshot));
    slow.clear();
    scrape.tcp().abort();
    checkHoldsNothing(*server);
}

void MetricsServerTest::offByDefault()
{
    MetricsConfig config;
    QObject parent;
    QCOMPARE(startMetricsServer(config, snapshot, &parent), nullptr);
    QVERIFY(parent.children().isEmpty());
}

// A port that is taken: one warning, no server, and the caller goes on.
void MetricsServerTest::portTakenWarnsOnce()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    MetricsConfig config;
    config.port = taken.serverPort();
    config.address = QHostAddress::LocalHost;
    QObject parent;
    metricsWarnings = 0;
    nextHandler = qInstallMessageHandler(countMetricsWarnings);
    MetricsServer *server = startMetricsServer(config, snapshot, &parent);
    qInstallMessageHandler(nextHandler);
    QCOMPARE(server, nullptr);
    QCOMPARE(metricsWarnings, 1);
    QVERIFY(parent.children().isEmpty());

    QTcpServer free;
    QVERIFY(free.listen(QHostAddress::LocalHost, 0));
    config.port = free.serverPort();
    free.close();
    server = startMetricsServer(config, snapshot, &parent);
    QVERIFY(server);
    QCOMPARE(server->parent(), &parent);
    checkServes(*server, snapshot);
}

QTEST_GUILESS_MAIN(MetricsServerTest)
#include "tst_metricsserver.moc"
