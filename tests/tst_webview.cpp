#include "HttpTestClient.h"
#include "Levels.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "channel/ReadoutDigits.h"
#include "clock/ManualClock.h"
#include "loopback/BoundedWait.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsSource.h"
#include "web/JsonWriter.h"
#include "web/WebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/socket.h>

#include <memory>
#include <vector>

namespace {

// Three channels in a grid of two columns, full scale 1000 (a raw 500 reads 5), on a level
// table with a steady band and an alarm band of priority 2, all on the test's clock; the web
// view served by a metrics server on a loopback port.
struct WebRig
{
    explicit WebRig(const WebLimits &limits = WebLimits())
    {
        AlertLevel alarm = blinkingLevel(8, 100, Qt::red, Qt::blue, 500);
        alarm.Level = 2;
        alarm.Name = QStringLiteral("High");
        alarm.Priority = 2;
        AlertLevel normal = steadyLevel(0, 8, QColor(0, 128, 0), 1);
        normal.Name = QStringLiteral("Normal");
        table.levels = { normal, alarm };
        const struct
        {
            const char *name;
            int row;
            int column;
        } places[] = { { "Ramp", 0, 0 }, { "Sine", 0, 1 }, { "Step", 1, 1 } };
        for (const auto &place : places) {
            ModuleConfig module;
            module.name = QLatin1String(place.name);
            module.id = module.name.toUpper();
            module.driver = QStringLiteral("Drv");
            module.ch = QString::number(modules.size() + 1);
            module.fullScale = 1000.0;
            module.cell = { place.row, place.column };
            auto *channel = new Channel(&clock, &owner);
            channel->configure(module);
            channel->state()->setLevelTable(&table);
            channels.append(channel);
            modules.append(module);
        }
        view = new WebView(channels, modules, &clock, limits, &owner);
        view->setHeader(WebHeader { QStringLiteral("Pelun \u2014 connected"),
                                    QStringLiteral("connected, logged in"), true, 0, QString() });
        // The header's first frame, sent to no one.
        clock.advance(WebLimits().frameMs);
        server = new MetricsServer(source, &owner);
        server->setRoutes(view);
        server->listen(QHostAddress::LocalHost, 0);
    }

    void take(int channel, double displayValue)
    {
        const double raw = displayValue * 100.0;
        ChannelState *state = channels.at(channel)->state();
        state->pushValue(QString::number(raw), raw, clock.wallMs());
    }

    AlertLevelTable table;
    ManualClock clock;
    MetricsSnapshot source;
    QObject owner;
    QVector<Channel *> channels;
    QVector<ModuleConfig> modules;
    WebView *view = nullptr;
    MetricsServer *server = nullptr;
};

// One event of a stream: its name and its data.
struct Event
{
    QByteArray name;
    QJsonObject data;
};

// A client of the event stream that reads, as a browser does, and splits what comes into
// events.
class StreamClient
{
public:
    bool open(quint16 port)
    {
        if (!http.connectTo(port))
            return false;
        http.send(httpRequest("GET", "/api/events"));
        return waitUntil([this] { return received().contains("\r\n\r\n"); }, 5000);
    }
    const QByteArray &received() const { return http.unread(); }
    QByteArray head() { return received().left(received().indexOf("\r\n\r\n") + 4); }
    // The events come so far, the head passed over.
    QVector<Event> events()
    {
        QVector<Event> list;
        const QByteArray &all = received();
        qsizetype at = all.indexOf("\r\n\r\n") + 4;
        for (qsizetype end; (end = all.indexOf("\n\n", at)) > 0; at = end + 2) {
            Event event;
            for (const QByteArray &line : all.mid(at, end - at).split('\n')) {
                if (line.startsWith("event: "))
                    event.name = line.mid(7);
                else if (line.startsWith("data: "))
                    event.data = QJsonDocument::fromJson(line.mid(6)).object();
            }
            list.append(event);
        }
        return list;
    }
    HttpTestClient http;
};

QJsonObject channelAt(const QJsonArray &channels, int index)
{
    for (const QJsonValue &channel : channels)
        if (channel[QLatin1String("index")].toInt() == index)
            return channel.toObject();
    return {};
}

} // namespace

// The web view as a browser and hostile clients see it on the metrics server's port: its
// documents and their policy, the snapshot, one event per frame, and the stream's bounds.
class WebViewTest : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void snapshotCarriesEveryCell();
    void jsonAsQtWritesIt_data();
    void jsonAsQtWritesIt();
    void streamBytesAsQtWritesThem();
    void alarmStates_data();
    void alarmStates();
    void alarmLabelFollowsEachEntry();
    void oneEventPerFrame();
    void heartbeatWhenQuiet();
    void neverReadingClientIsDropped();
    void hundredStreamsAtOnce();
    void halfClosedStreamEnds();
};

void WebViewTest::documents_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("page") << httpRequest("GET", "/") << 200 << QByteArray("text/html");
    QTest::newRow("script") << httpRequest("GET", "/view.js") << 200
                            << QByteArray("text/javascript");
    QTest::newRow("style") << httpRequest("GET", "/view.css") << 200 << QByteArray("text/css");
    QTest::newRow("snapshot") << httpRequest("GET", "/api/channels") << 200
                              << QByteArray("application/json");
    QTest::newRow("metrics still")
        << httpRequest("GET", "/metrics") << 200 << QByteArray("text/plain");
    QTest::newRow("unknown") << httpRequest("GET", "/admin") << 404 << QByteArray("text/plain");
    // Read-only: nothing is taken that could change the monitor.
    QTest::newRow("post") << QByteArray("POST /api/channels HTTP/1.1\r\nHost: h\r\n\r\n") << 405
                          << QByteArray("text/plain");
}

void WebViewTest::documents()
{
    QFETCH(QByteArray, request);
    WebRig rig;
    HttpTestClient client;
    QVERIFY(client.connectTo(rig.server->port()));
    client.send(request);
    const std::optional<HttpAnswer> answer = client.next();
    QVERIFY(answer);
    QTEST(answer->status, "status");
    QFETCH(QByteArray, type);
    QVERIFY2(answer->fields.value("content-type").startsWith(type),
             answer->fields.value("content-type").constData());
    if (answer->status == 200 && request.contains(" /metrics") == false) {
        const QByteArray policy = answer->fields.value("content-security-policy");
        QVERIFY(policy.contains("default-src 'none'"));
        QVERIFY(policy.contains("connect-src 'self'"));
        QVERIFY(!answer->body.isEmpty());
        // Nothing from anywhere else: no address with a scheme or a host of its own.
        QVERIFY(!answer->body.contains("https:") && !answer->body.contains("//cdn"));
    }
}

void WebViewTest::snapshotCarriesEveryCell()
{
    WebRig rig;
    rig.take(0, 6.27);
    rig.take(1, 9.5);
    rig.channels.at(2)->state()->setStaleReason(QStringLiteral("disconnected"));
    const QJsonObject snapshot = rig.view->snapshot().object();
    QCOMPARE(snapshot[QLatin1String("grid")][QLatin1String("rows")].toInt(), 2);
    QCOMPARE(snapshot[QLatin1String("grid")][QLatin1String("columns")].toInt(), 2);
    const QJsonArray channels = snapshot[QLatin1String("channels")].toArray();
    QCOMPARE(channels.size(), 3);
    const QJsonObject ramp = channelAt(channels, 0);
    QCOMPARE(ramp[QLatin1String("moduleName")].toString(), QStringLiteral("Ramp"));
    QCOMPARE(ramp[QLatin1String("id")].toString(), QStringLiteral("RAMP"));
    QCOMPARE(ramp[QLatin1String("chAddress")].toString(), QStringLiteral("Drv.1"));
    QCOMPARE(ramp[QLatin1String("value")][QLatin1String("main")].toString(),
             ReadoutDigits::main(6.27));
    QCOMPARE(ramp[QLatin1String("value")][QLatin1String("extra")].toString(), QStringLiteral("70"));
    QCOMPARE(ramp[QLatin1String("level")][QLatin1String("name")].toString(),
             QStringLiteral("Normal"));
    QCOMPARE(ramp[QLatin1String("level")][QLatin1String("color")].toString(),
             QStringLiteral("#008000"));
    QCOMPARE(ramp[QLatin1String("alarm")][QLatin1String("state")].toString(),
             QStringLiteral("normal"));
    const QJsonObject sine = channelAt(channels, 1);
    QCOMPARE(sine[QLatin1String("column")].toInt(), 1);
    QCOMPARE(sine[QLatin1String("alarm")][QLatin1String("state")].toString(),
             QStringLiteral("unacknowledged"));
    QCOMPARE(sine[QLatin1String("alarm")][QLatin1String("priority")].toInt(), 2);
    const QJsonObject step = channelAt(channels, 2);
    QCOMPARE(step[QLatin1String("row")].toInt(), 1);
    QCOMPARE(step[QLatin1String("stale")].toString(), QStringLiteral("disconnected"));
    QVERIFY(step[QLatin1String("value")].isNull());
    QCOMPARE(snapshot[QLatin1String("header")][QLatin1String("title")].toString(),
             QStringLiteral("Pelun \u2014 connected"));
}

void WebViewTest::jsonAsQtWritesIt_data()
{
    QTest::addColumn<QJsonValue>("value");
    const double numbers[] = { 0.0,
                               -0.0,
                               1.0,
                               -7.0,
                               0.1,
                               2.35,
                               6.27,
                               -0.5,
                               99.999,
                               1e-4,
                               1.5e-5,
                               1e-7,
                               123456.789,
                               1234567.5,
                               9007199254740992.0,
                               9007199254740994.0,
                               1e16,
                               1.2345678901234567e17,
                               1e19,
                               1e21,
                               5e-324,
                               1.7976931348623157e308,
                               qQNaN(),
                               qInf() };
    for (double number : numbers)
        QTest::addRow("%.17g", number) << QJsonValue(number);
    const char16_t emoji[] = { 0xd83d, 0xde00, 0 };
    const char16_t lone[] = { u'a', 0xd800, u'b', 0xdc00, 0 };
    const struct
    {
        const char *name;
        QString text;
    } texts[] = {
        { "plain", QStringLiteral("Ramp") },
        { "empty", QString() },
        { "quote and backslash", QStringLiteral("a\"b\\c/d") },
        { "controls", QStringLiteral("\b\f\n\r\t") + QChar(0x01) + QChar(0x1f) + QChar(0x7f) },
        { "latin and dash", QStringLiteral("Z\u00e4hler \u2014 ok") },
        { "outside the plane", QString::fromUtf16(emoji) },
        { "lone surrogates", QString::fromUtf16(lone) },
    };
    for (const auto &text : texts)
        QTest::newRow(text.name) << QJsonValue(text.text);
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("int") << QJsonValue(-2147483647);
}

// The stream's JSON is written by hand, byte for byte as Qt writes the same value.
void WebViewTest::jsonAsQtWritesIt()
{
    QFETCH(QJsonValue, value);
    QByteArray written;
    JsonWriter json(written);
    json.beginArray();
    if (value.isString())
        json.value(value.toString());
    else if (value.isBool())
        json.value(value.toBool());
    else if (QTest::currentDataTag() == QByteArray("int"))
        json.value(value.toInt());
    else
        json.value(value.toDouble());
    json.endArray();
    QCOMPARE(written, QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
}

// The snapshot and every event carry their members as QJsonDocument writes them: read back
// and written again by Qt, the bytes are the same.
void WebViewTest::streamBytesAsQtWritesThem()
{
    WebRig rig;
    StreamClient client;
    QVERIFY(client.open(rig.server->port()));
    rig.take(0, 6.27);
    rig.take(1, 9.5);
    rig.take(2, 0.125);
    rig.channels.at(2)->state()->setStaleReason(QStringLiteral("disconnected"));
    rig.channels.at(1)->state()->acknowledge();
    rig.view->setHeader(WebHeader { QStringLiteral("Pelun \u2014 \"lost\""),
                                    QStringLiteral("connection lost"), false, 1,
                                    QStringLiteral("Sine: High") });
    rig.clock.advance(WebLimits().frameMs);
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 2, 5000);
    rig.take(0, 4.0);
    rig.clock.advance(WebLimits().frameMs);
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 3, 5000);
    const QByteArray &received = client.received();
    int datas = 0;
    for (const QByteArray &line : received.mid(received.indexOf("\r\n\r\n") + 4).split('\n')) {
        if (!line.startsWith("data: "))
            continue;
        const QByteArray data = line.mid(6);
        QCOMPARE(data, QJsonDocument::fromJson(data).toJson(QJsonDocument::Compact));
        ++datas;
    }
    QCOMPARE(datas, 3);
    const QByteArray snapshot = rig.view->snapshot().toJson(QJsonDocument::Compact);
    HttpTestClient http;
    QVERIFY(http.connectTo(rig.server->port()));
    http.send(httpRequest("GET", "/api/channels"));
    const std::optional<HttpAnswer> answer = http.next();
    QVERIFY(answer);
    QCOMPARE(answer->body, snapshot);
}

void WebViewTest::alarmStates_data()
{
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("priority");
    QTest::newRow("standing") << false << false << QStringLiteral("unacknowledged") << 2;
    QTest::newRow("acknowledged") << true << false << QStringLiteral("acknowledged") << 2;
    QTest::newRow("latched") << false << true << QStringLiteral("returned unacknowledged") << 2;
    QTest::newRow("over") << true << true << QStringLiteral("normal") << 0;
}

// The alarm as the page reads it, through each of its states, with the priority it latched
// until it is over.
void WebViewTest::alarmStates()
{
    QFETCH(bool, acknowledged);
    QFETCH(bool, left);
    WebRig rig;
    ChannelState *state = rig.channels.at(0)->state();
    rig.take(0, 9.5);
    if (acknowledged)
        state->acknowledge();
    if (left)
        rig.take(0, 5.0);
    const QJsonObject alarm = channelAt(rig.view->snapshot()[QLatin1String("channels")].toArray(),
                                        0)[QLatin1String("alarm")]
                                  .toObject();
    QTEST(alarm[QLatin1String("state")].toString(), "state");
    QCOMPARE(alarm[QLatin1String("standing")].toBool(), !left);
    QTEST(alarm[QLatin1String("priority")].toInt(), "priority");
    QCOMPARE(alarm[QLatin1String("label")].toString(), state->alarm().label());
}

// The label names the alarm's entry: an alarm over and entered again later has the label of
// its new entry.
void WebViewTest::alarmLabelFollowsEachEntry()
{
    WebRig rig;
    ChannelState *state = rig.channels.at(0)->state();
    const auto label = [&rig] {
        return channelAt(rig.view->snapshot()[QLatin1String("channels")].toArray(),
                         0)[QLatin1String("alarm")]
            .toObject()[QLatin1String("label")]
            .toString();
    };
    rig.take(0, 9.5);
    const QString first = label();
    QCOMPARE(first, state->alarm().label());
    state->acknowledge();
    rig.take(0, 5.0);
    QCOMPARE(label(), QString());
    rig.clock.advance(2000);
    rig.take(0, 9.5);
    QVERIFY(label() != first);
    QCOMPARE(label(), state->alarm().label());
}

// Changes within one frame make one event, with each changed channel once, as it is at the
// frame, and the trace's values taken since the frame before.
void WebViewTest::oneEventPerFrame()
{
    WebRig rig;
    rig.take(0, 1.0);
    rig.clock.advance(WebLimits().frameMs);
    StreamClient client;
    QVERIFY(client.open(rig.server->port()));
    QVERIFY(client.head().startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(client.head().contains("Content-Type: text/event-stream"));
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 1, 5000);
    QCOMPARE(client.events().at(0).name, QByteArray("snapshot"));
    // The snapshot tells the browser to reconnect within a second.
    QVERIFY(
        client.received().mid(client.head().size()).startsWith("retry: 1000\nevent: snapshot\n"));

    rig.take(0, 2.0);
    rig.take(0, 3.0);
    rig.take(2, 4.0);
    rig.clock.advance(16);
    QCoreApplication::processEvents();
    QCOMPARE(client.events().size(), 1);
    rig.clock.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 2, 5000);
    const Event frame = client.events().at(1);
    QCOMPARE(frame.name, QByteArray("frame"));
    const QJsonArray channels = frame.data[QLatin1String("channels")].toArray();
    QCOMPARE(channels.size(), 2);
    const QJsonObject trace = channelAt(channels, 0)[QLatin1String("trace")].toObject();
    QCOMPARE(trace[QLatin1String("whole")].toBool(), false);
    QCOMPARE(trace[QLatin1String("taken")].toInt(), 3);
    QCOMPARE(trace[QLatin1String("values")].toArray(), QJsonArray({ 2.0, 3.0 }));
    QCOMPARE(
        channelAt(channels, 0)[QLatin1String("value")].toObject()[QLatin1String("main")].toString(),
        ReadoutDigits::main(3.0));

    // Nothing changed: no frame.
    rig.clock.advance(1000);
    QCoreApplication::processEvents();
    QCOMPARE(client.events().size(), 2);
}

void WebViewTest::heartbeatWhenQuiet()
{
    WebRig rig;
    StreamClient client;
    QVERIFY(client.open(rig.server->port()));
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 1, 5000);
    rig.clock.advance(14000);
    QCoreApplication::processEvents();
    QCOMPARE(client.events().size(), 1);
    rig.clock.advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(client.events().size(), 2, 5000);
    QCOMPARE(client.events().at(1).name, QByteArray("heartbeat"));
}

// A client that asks for the stream and never reads: what it leaves unsent is bounded, and
// the stream is dropped once nothing has been taken for the limit's time.
void WebViewTest::neverReadingClientIsDropped()
{
    WebRig rig;
    QTcpSocket client;
    client.setReadBufferSize(1); // Qt takes one byte from the system, and no more
    client.connectToHost(QHostAddress::LocalHost, rig.server->port());
    QVERIFY(client.waitForConnected(5000));
    client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    client.write(httpRequest("GET", "/api/events"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.view->streamCount(), 1, 5000);
    const WebLimits limits;
    // Frames until the system's buffers are full and the stream holds bytes of its own.
    for (int i = 0; i < 2000 && rig.view->heldBytes() == 0; ++i) {
        for (int channel = 0; channel < 3; ++channel)
            rig.take(channel, (i % 90) / 10.0);
        rig.clock.advance(limits.frameMs);
        QCoreApplication::processEvents();
    }
    QVERIFY(rig.view->heldBytes() > 0);
    QVERIFY(rig.view->heldBytes() <= limits.heldBytes);
    // Reviewed once a second.
    rig.clock.advance(limits.unreadMs - 1000);
    QCoreApplication::processEvents();
    QCOMPARE(rig.view->streamCount(), 1);
    rig.clock.advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.view->streamCount(), 0, 5000);
}

// A hundred clients at once: sixteen streams at most, the newest served, the ones idle
// longest dropped for them, and the metrics answered beside them.
void WebViewTest::hundredStreamsAtOnce()
{
    WebRig rig;
    std::vector<std::unique_ptr<StreamClient>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(std::make_unique<StreamClient>());
        QVERIFY(clients.back()->open(rig.server->port()));
        rig.clock.advance(10);
        QVERIFY(rig.view->streamCount() <= WebLimits().streams);
    }
    QCOMPARE(rig.view->streamCount(), WebLimits().streams);
    QTRY_COMPARE_WITH_TIMEOUT(clients.back()->events().size(), 1, 5000);
    QVERIFY(clients.front()->http.waitForClosed());
    HttpTestClient scrape;
    QVERIFY(scrape.connectTo(rig.server->port()));
    scrape.send(httpRequest("GET", "/metrics"));
    const std::optional<HttpAnswer> answer = scrape.next();
    QVERIFY(answer && answer->status == 200);
}

// A client that shuts its sending side after the request: the stream ends with it, and the
// server serves the next one.
void WebViewTest::halfClosedStreamEnds()
{
    WebRig rig;
    StreamClient client;
    QVERIFY(client.open(rig.server->port()));
    QCOMPARE(rig.view->streamCount(), 1);
    QCOMPARE(::shutdown(int(client.http.tcp().socketDescriptor()), SHUT_WR), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.view->streamCount(), 0, 5000);
    StreamClient next;
    QVERIFY(next.open(rig.server->port()));
    QTRY_COMPARE_WITH_TIMEOUT(next.events().size(), 1, 5000);
}

QTEST_GUILESS_MAIN(WebViewTest)
#include "tst_webview.moc"
