#include "FreePort.h"
#include "HttpTestClient.h"
#include "MonitorRig.h"
#include "app/Body.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "channel/ValueAge.h"
#include "client/Kovra.h"
#include "loopback/BoundedWait.h"
#include "session/Session.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using Lines = QList<QByteArray>;

// What the window tells of its connection, and what its panels send and do not send when
// answers go wrong or stop coming: the real window on a loopback peer, on the rig's clock.
class ConnectionWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAndStatusFollowTheConnection();
    void reconnectingTellsTheNextAttempt();
    void blindTimeKeptOverAttempts();
    void unconfirmedLoginTimesOutAndBacksOff();
    void defaultWireStaysQuiet();
    void reconnectNow();
    void watchdogAsksAgainOncePerTimeout();
    void errorAnswersAreNoValues_data();
    void errorAnswersAreNoValues();
    void silentServerIsNamed();
    void valueTurnsStaleOnTheClock();
    void valueTexts_data();
    void valueTexts();
    void staleReasons_data();
    void staleReasons();
    void nudgesOncePerTimeout();
    void levelAlertsCountedAsTheServerHearsThem();
};

namespace {

const QString dash = QStringLiteral("Pelun \u2014 ");

// A parent CT08 panel on driver d, channel c, id 1, and a level that holds 0 and reports on
// entry: a value 0 taken from an error answer would show as a level alert.
QByteArray parentPanel(const QByteArray &general = QByteArray(),
                       const QByteArray &module = QByteArray())
{
    return general + "ModuleNames=M\n[M]\ntype=CT08\nid=1\ndriver=d\nch=c\nparent=1\n" + module
        + "[Levels]\nLevelNames=Any\n[Any]\nLevel=1\nRange=-1, 1000\nEventOnActivated=1\n";
}

QString status(MonitorRig &rig)
{
    auto *label = rig.window().findChild<QLabel *>(QStringLiteral("connectionStatus"));
    return label ? label->text() : QStringLiteral("<no status line>");
}

// The samples of pelun_disconnected_since_seconds in one scrape of the monitor's metrics; an
// empty list while it serves none, "no answer" when the scrape failed.
QStringList disconnectedSince(quint16 port)
{
    HttpTestClient client;
    if (!client.connectTo(port))
        return { QStringLiteral("no answer") };
    client.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::optional<HttpAnswer> answer = client.next();
    if (!answer || answer->status != 200)
        return { QStringLiteral("no answer") };
    QStringList samples;
    for (const QByteArray &line : answer->body.split('\n')) {
        if (line.startsWith("pelun_disconnected_since_seconds "))
            samples << QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
    }
    return samples;
}

// The title starts with the connection's word; an alarm may follow it.
bool titleBecomes(MonitorRig &rig, const QString &word)
{
    return waitUntil([&] { return rig.window().windowTitle().startsWith(dash + word); }, 5000);
}

QString clockTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void ConnectionWindowTest::titleAndStatusFollowTheConnection()
{
    MonitorRig rig(parentPanel());
    QCOMPARE(rig.window().windowTitle(), dash + QStringLiteral("connecting"));
    const QString address = QStringLiteral("127.0.0.1:") + rig.peer.portText();
    QVERIFY(status(rig).startsWith(QStringLiteral("connecting \u00b7 since ")));
    QVERIFY(status(rig).contains(QStringLiteral(" \u00b7 ") + address));
    QVERIFY(status(rig).contains(QStringLiteral("node Pelun")));

    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(rig.window().windowTitle(), dash + QStringLiteral("connected"));
    QVERIFY(status(rig).startsWith(QStringLiteral("connected, logged in \u00b7 since ")
                                   + clockTime(rig.clock.wallTime())));

    rig.clock.advance(90'000);
    rig.peer.closeConnection();
    QVERIFY(titleBecomes(rig, QStringLiteral("disconnected")));
    QVERIFY(status(rig).startsWith(QStringLiteral("disconnected \u00b7 blind since ")
                                   + clockTime(rig.clock.wallTime())));
    // The rig's server has exchanged lines with the monitor: it took the key.
    QVERIFY(status(rig).contains(QStringLiteral("last loss: closed by the server")));
    QVERIFY(!status(rig).contains(QStringLiteral("rig-key")));
    QVERIFY(!status(rig).contains(QStringLiteral("attempt")));
}

void ConnectionWindowTest::reconnectingTellsTheNextAttempt()
{
    // Long enough that no attempt starts while the test looks.
    MonitorRig rig(parentPanel("Reconnect Interval=60000\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    const QDateTime lostAt = rig.clock.wallTime();
    rig.peer.closeConnection();
    QVERIFY(titleBecomes(rig, QStringLiteral("reconnecting")));
    QVERIFY2(status(rig).contains(QStringLiteral(" \u00b7 attempt 1 at ")
                                  + clockTime(lostAt.addSecs(60)) + QStringLiteral(" \u00b7 ")),
             qPrintable(status(rig)));
    // The attempt starts then, and not a moment before.
    rig.clock.advance(59'999);
    QCOMPARE(rig.session().client()->linkState(), Kovra::LinkState::Lost);
    rig.clock.advance(1);
    QVERIFY(rig.session().client()->linkState() != Kovra::LinkState::Lost);
    QVERIFY(rig.peer.waitForClient());
}

// The blind time runs from the loss of the link through every failed attempt to the next
// login, the same in the status line, the title and the metrics.
void ConnectionWindowTest::blindTimeKeptOverAttempts()
{
    const quint16 metricsPort = freePort();
    MonitorRig rig(parentPanel(
        "Reconnect Interval=100\nMetrics Port=" + QByteArray::number(metricsPort) + "\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(disconnectedSince(metricsPort), QStringList());
    const QDateTime lost = rig.clock.wallTime();
    const QString lostAt = clockTime(lost);
    rig.peer.closeConnection();
    const QString blind = QStringLiteral("reconnecting \u00b7 blind since ");
    QVERIFY2(
        waitUntil([&] { return status(rig).startsWith(blind + lostAt + QStringLiteral(" (0 s)")); },
                  5000),
        qPrintable(status(rig)));
    const QRegularExpression since(
        QStringLiteral("blind since (\\d\\d:\\d\\d:\\d\\d) \\(\\d+ s\\)"));

    // Two more attempts, each taken by the server and dropped seconds after the loss, so that a
    // blind time that started over would show.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        rig.clock.advance(5000);
        QVERIFY(rig.peer.waitForClient(5000));
        rig.clock.advance(2000);
        rig.peer.closeConnection();
        const QString next = QStringLiteral("attempt %1 at ").arg(attempt + 1);
        QVERIFY2(waitUntil([&] { return status(rig).contains(next); }, 5000),
                 qPrintable(status(rig)));
        QCOMPARE(since.match(status(rig)).captured(1), lostAt);
        const QString blindFor = QStringLiteral(" (%1 s)").arg(lost.secsTo(rig.clock.wallTime()));
        QVERIFY2(rig.window().windowTitle().startsWith(
                     dash + QStringLiteral("reconnecting \u00b7 blind since ") + lostAt + blindFor),
                 qPrintable(rig.window().windowTitle()));
        const QStringList served = disconnectedSince(metricsPort);
        QCOMPARE(served.size(), 1);
        QVERIFY(qAbs(served.first().toDouble() * 1000 - double(lost.toMSecsSinceEpoch())) <= 1);
    }

    // Logged in again: no longer blind, and the next loss starts a new blind time.
    rig.clock.advance(5000);
    rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(rig.window().windowTitle(), dash + QStringLiteral("connected"));
    QVERIFY(!status(rig).contains(QStringLiteral("blind")));
    QCOMPARE(disconnectedSince(metricsPort), QStringList());
}

// A server that takes the key and never confirms it: the monitor writes nothing but its reply,
// drops the connection at its login limit of 10 s and not a moment before, tells why, and
// tries again after "Reconnect Interval", then after twice that.
void ConnectionWindowTest::unconfirmedLoginTimesOutAndBacksOff()
{
    constexpr int intervalMs = 500;
    constexpr int loginLimitMs = 10'000;
    MonitorRig rig(parentPanel("Reconnect Interval=" + QByteArray::number(intervalMs) + "\n"));
    Kovra &client = *rig.session().client();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QVERIFY(rig.peer.waitForClient());
        rig.peer.send("1\n");
        QCOMPARE(rig.peer.takeLine(), QByteArray("Pelun rig-key-1\n"));
        rig.clock.advance(loginLimitMs - 1);
        QVERIFY(client.linkState() != Kovra::LinkState::Lost);
        rig.clock.advance(1);
        QVERIFY(rig.peer.waitForClientGone());
        QCOMPARE(rig.peer.received(), QByteArray());
        QVERIFY(titleBecomes(rig, QStringLiteral("reconnecting")));
        QVERIFY2(status(rig).contains(
                     QStringLiteral("last loss: timed out waiting for the server to log in")),
                 qPrintable(status(rig)));
        const int waitMs = intervalMs << (attempt - 1);
        rig.clock.advance(waitMs - 1);
        QCOMPARE(client.linkState(), Kovra::LinkState::Lost);
        QVERIFY(!rig.peer.connectionPending());
        rig.clock.advance(1);
        QVERIFY(client.linkState() != Kovra::LinkState::Lost);
    }
    QVERIFY(rig.peer.waitForClient());
}

// With the default configuration the wire carries exactly the lines it always did: the set-up,
// and then nothing while no answer comes; after a loss, no new connection.
void ConnectionWindowTest::defaultWireStaysQuiet()
{
    MonitorRig rig(parentPanel());
    bool ok = false;
    const Lines setUp = rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(setUp,
             (Lines { "Pelun.1>System flgon d\n", "Pelun.1>d IsBusy\n", "Pelun.1>d Reset\n",
                      "Pelun.1>d CounterReset\n", "Pelun.1>d SetTimerPreset 1e+06\n" }));
    // Longer than "Stale After" by default (4 s for the default cycle): the panel sends
    // nothing.
    rig.clock.advance(4500);
    QCOMPARE(rig.exchange(QByteArray(), &ok), Lines {});
    QVERIFY(ok);
    rig.peer.closeConnection();
    QVERIFY(titleBecomes(rig, QStringLiteral("disconnected")));
    // Every attempt would start at once by setting the client to connecting.
    rig.clock.advance(10 * 60'000);
    QCOMPARE(rig.session().client()->linkState(), Kovra::LinkState::Lost);
    QVERIFY(!rig.peer.connectionPending());
}

// Without supervision, a lost connection stays lost until the operator asks (Ctrl+R); there is
// nothing to ask for while logged in.
void ConnectionWindowTest::reconnectNow()
{
    MonitorRig rig(parentPanel());
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    auto *reconnect = rig.window().findChild<QAction *>(QStringLiteral("actionReconnect"));
    QVERIFY(reconnect);
    QCOMPARE(reconnect->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QVERIFY(!reconnect->isEnabled());
    rig.peer.closeConnection();
    QTRY_VERIFY(reconnect->isEnabled());
    reconnect->trigger();
    QVERIFY(rig.handshake("Pelun rig-key-1\n"));
    QCOMPARE(rig.exchange(QByteArray(), &ok).size(), 5);
    QVERIFY(ok);
    QVERIFY(!reconnect->isEnabled());
}

void ConnectionWindowTest::watchdogAsksAgainOncePerTimeout()
{
    MonitorRig rig(parentPanel("Value Timeout=1000\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    const Lines isBusy { "Pelun.1>d IsBusy\n" };
    // The window's timer looks once a second: at 1 s, and again at 2 s and 3 s.
    rig.clock.advance(3500);
    QCOMPARE(rig.exchange(QByteArray(), &ok), isBusy + isBusy + isBusy);
    QVERIFY(ok);

    // A value at 3.5 s starts the timeout over: the look at 4 s finds it half a second old,
    // the one at 5 s a second and a half.
    const Lines restart = rig.exchange("d.c>Pelun.1 @GetValue 5\n");
    QCOMPARE(restart.size(), 3); // level alert, CounterReset, CountStart
    rig.clock.advance(1499);
    QCOMPARE(rig.exchange(QByteArray()), Lines {});
    rig.clock.advance(1);
    QCOMPARE(rig.exchange(QByteArray()), isBusy);
}

void ConnectionWindowTest::errorAnswersAreNoValues_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Lines>("sent");
    const Lines restart { "Pelun.1>d CounterReset\n", "Pelun.1>d CountStart\n" };
    QTest::newRow("value answer with an error: the cycle goes on, nothing is taken")
        << QByteArray("d.c>Pelun.1 @GetValue Er: Unknown channel c\n") << restart;
    // Shown, and then read as not busy: waiting for a report that may never come would stop
    // the device for good.
    QTest::newRow("busy answer with an error: the value is asked for")
        << QByteArray("d>Pelun.1 @IsBusy Er: Device offline\n")
        << Lines { "Pelun.1>d.c GetValue\n" };
    QTest::newRow("refused set-up command: nothing is sent")
        << QByteArray("d>Pelun.1 @SetTimerPreset Er: Preset out of range\n") << Lines {};
}

void ConnectionWindowTest::errorAnswersAreNoValues()
{
    QFETCH(QByteArray, answer);
    MonitorRig rig(parentPanel());
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QTEST(rig.exchange(answer, &ok), "sent");
    QVERIFY(ok);
}

// A server that takes the login and then sends no values looks logged in; the status line
// says that nothing comes, until something does.
void ConnectionWindowTest::silentServerIsNamed()
{
    // Longer than the window's one-second look at the values, so that a value clears the note
    // at the next look.
    MonitorRig rig(parentPanel("Stale After=2500\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    rig.clock.advance(2999);
    QVERIFY2(!status(rig).contains(QStringLiteral("no values")), qPrintable(status(rig)));
    rig.clock.advance(1);
    QVERIFY2(status(rig).contains(QStringLiteral(" \u00b7 logged in, no values for 3 s \u00b7 ")),
             qPrintable(status(rig)));
    QCOMPARE(rig.window().windowTitle(), dash + QStringLiteral("connected"));
    rig.exchange("d.c>Pelun.1 @GetValue 5\n");
    rig.clock.advance(1000);
    QVERIFY2(!status(rig).contains(QStringLiteral("no values")), qPrintable(status(rig)));
}

// A value older than "Stale After" is marked stale at the window's next look, with its age;
// the next value is current at once.
void ConnectionWindowTest::valueTurnsStaleOnTheClock()
{
    MonitorRig rig(parentPanel("Stale After=2500\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    rig.exchange("d.c>Pelun.1 @GetValue 5\n");
    const ChannelState *channel = rig.session().channels().first()->state();
    // The looks at 1 s and 2 s find it current, the one at 3 s too old.
    rig.clock.advance(2999);
    QCOMPARE(channel->staleReason(), QString());
    rig.clock.advance(1);
    QCOMPARE(channel->staleReason(), QStringLiteral("3 s old"));
    rig.clock.advance(7000);
    QCOMPARE(channel->staleReason(), QStringLiteral("10 s old"));
    rig.exchange("d.c>Pelun.1 @GetValue 6\n");
    QCOMPARE(channel->staleReason(), QString());
}

void ConnectionWindowTest::valueTexts_data()
{
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QString>("taken"); // the level alert's value, or empty: no value
    QTest::addColumn<QString>("note"); // what the panel shows instead

    const auto value = [](const char *name, const QByteArray &parameter, const char *alerted) {
        QTest::newRow(name) << parameter << QString::fromLatin1(alerted) << QString();
    };
    value("whole number", "5", "5");
    value("fraction", "0.25", "0.25");
    value("negative", "-0.5", "-0.5");
    value("with an exponent", "7.5e1", "75");
    value("with a plus sign", "+3", "3");
    value("blanks around it", " \t 7 \t", "7");
    const auto unreadable = [](const char *name, const QByteArray &parameter, const char *note) {
        QTest::newRow(name) << parameter << QString()
                            << QStringLiteral("unreadable value '%1'").arg(QString::fromUtf8(note));
    };
    unreadable("nothing", "", "");
    unreadable("a word", "abc", "abc");
    unreadable("a number and letters", "12abc", "12abc");
    unreadable("a decimal comma", "1,5", "1,5");
    unreadable("two numbers", "5 6", "5 6");
    unreadable("not a number", "nan", "nan");
    unreadable("infinite", "inf", "inf");
    unreadable("beyond a double", "1e999", "1e999");
    unreadable("a control character", "4\x01", "4\\x01");
    unreadable("cut by a zero byte", QByteArray("98\0 7654321", 11), "98\\0\u2026");
    unreadable("long", "1234567890abcdefghijklmnopqrstuvwxyz", "1234567890abcdefghijklmn\u2026");
}

// A value answer is taken only when it holds one finite number; anything else is no value,
// as an error answer is: nothing is shown, checked or alerted, the panel says what came, and
// the device's next count starts all the same.
void ConnectionWindowTest::valueTexts()
{
    QFETCH(QByteArray, parameter);
    QFETCH(QString, taken);
    QFETCH(QString, note);
    MonitorRig rig(parentPanel(QByteArray(), "full_scale=10\n"));
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    const Lines restart { "Pelun.1>d CounterReset\n", "Pelun.1>d CountStart\n" };
    const Lines alert { QStringLiteral("Pelun>System _LevelAlert 1 1 %1\n").arg(taken).toUtf8() };
    QCOMPARE(rig.exchange("d.c>Pelun.1 @GetValue " + parameter + "\n", &ok),
             taken.isEmpty() ? restart : alert + restart);
    QVERIFY(ok);
    const ChannelState *channel = rig.session().channels().first()->state();
    QCOMPARE(channel->hasValue(), !taken.isEmpty());
    QCOMPARE(channel->errorText(), note);
}

void ConnectionWindowTest::staleReasons_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<int>("staleAfterMs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not logged in") << false << true << 0 << 4000 << "disconnected";
    QTest::newRow("not logged in, no value yet") << false << false << 0 << 4000 << "disconnected";
    QTest::newRow("current") << true << true << 4000 << 4000 << "";
    QTest::newRow("too old") << true << true << 12500 << 4000 << "12 s old";
    QTest::newRow("age test off") << true << true << 12500 << 0 << "";
    QTest::newRow("no value yet") << true << false << 12500 << 4000 << "";
}

void ConnectionWindowTest::staleReasons()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, hasValue);
    QFETCH(int, ageMs);
    QFETCH(int, staleAfterMs);
    ValueAge age;
    age.loggedIn(1000);
    if (hasValue)
        age.valueCame(2000);
    QTEST(age.staleReason(2000 + ageMs, loggedIn, staleAfterMs), "reason");
}

void ConnectionWindowTest::nudgesOncePerTimeout()
{
    ValueAge age;
    age.loggedIn(10000);
    QVERIFY(!age.nudgeDue(10900, 1000));
    QVERIFY(age.nudgeDue(11000, 1000));
    QVERIFY(!age.nudgeDue(11500, 1000));
    // A tick that comes a little early still counts.
    QVERIFY(age.nudgeDue(11990, 1000));
    age.valueCame(12500);
    QVERIFY(!age.nudgeDue(13000, 1000));
    QVERIFY(age.nudgeDue(13500, 1000));
    QVERIFY(!age.nudgeDue(99999, 0));
}

// A blinking level alerts at every blink; the count the metrics serve is of the alerts that
// went out, not of those the client dropped while the connection was down.
void ConnectionWindowTest::levelAlertsCountedAsTheServerHearsThem()
{
    MonitorRig rig("ModuleNames=M\n[M]\ntype=CT08\nid=1\ndriver=d\nch=c\n[Levels]\n"
                   "LevelNames=Blink\n[Blink]\nLevel=1\nRange=-1, 1000\nBrink=1\nCycle=50\n"
                   "EventWCycle=1\nEventOnActivated=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    const Lines alert { "Pelun>System _LevelAlert 1 1 5e-05\n" };
    // The value's own alert on entering the level, then one at each blink.
    QCOMPARE(rig.exchange("d.c>Pelun.1 @GetValue 5\n"), alert);
    rig.clock.advance(200);
    QCOMPARE(rig.exchange(QByteArray()), alert + alert + alert + alert);
    const ChannelState *channel = rig.session().channels().first()->state();
    QCOMPARE(channel->levelAlertsSent(), quint64(5));

    rig.peer.closeConnection();
    QVERIFY(titleBecomes(rig, QStringLiteral("disconnected")));
    rig.clock.advance(300); // six blinks
    QCOMPARE(channel->levelAlertsSent(), quint64(5));
}

QTEST_MAIN(ConnectionWindowTest)
#include "tst_connectionwindow.moc"
