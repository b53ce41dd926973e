#include "Body.h"
#include "Channel.h"
#include "ChannelState.h"
#include "MonitorRig.h"
#include "Session.h"
#include "ValueAge.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using Lines = QList<QByteArray>;

// What the window tells of its connection, and what its panels send and do not send when
// answers go wrong or stop coming: the real window on a loopback peer.
class ConnectionWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAndStatusFollowTheConnection();
    void reconnectingTellsTheNextAttempt();
    void defaultWireStaysQuiet();
    void reconnectNow();
    void watchdogAsksAgainOncePerTimeout();
    void errorAnswersAreNoValues_data();
    void errorAnswersAreNoValues();
    void silentServerIsNamed();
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
    QVERIFY(status(rig).startsWith(QStringLiteral("connected, logged in \u00b7 ")));
    QVERIFY(
        status(rig).contains(QRegularExpression(QStringLiteral(" since \\d\\d:\\d\\d:\\d\\d"))));

    rig.peer.closeConnection();
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.window().windowTitle() == dash + QStringLiteral("disconnected"); }, 5000));
    QVERIFY(status(rig).startsWith(QStringLiteral("disconnected \u00b7 ")));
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
    const QDateTime lostAt = QDateTime::currentDateTime();
    rig.peer.closeConnection();
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.window().windowTitle() == dash + QStringLiteral("reconnecting"); }, 5000));
    const QRegularExpressionMatch next
        = QRegularExpression(QStringLiteral("attempt 1 at (\\d\\d:\\d\\d:\\d\\d) "))
              .match(status(rig));
    QVERIFY2(next.hasMatch(), qPrintable(status(rig)));
    const QTime at = QTime::fromString(next.captured(1), QStringLiteral("HH:mm:ss"));
    QVERIFY(qAbs(lostAt.time().addSecs(60).secsTo(at)) <= 2);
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
    // Longer than "Stale After" by default (4 s for the default cycle): the panel turns stale
    // on screen and sends nothing.
    QTest::qWait(4500);
    QCOMPARE(rig.peer.received(), QByteArray());
    rig.peer.closeConnection();
    QVERIFY(!rig.peer.connectionPending(3000));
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
    // The window's timer looks once a second: at 1 s, and again at 2 s and 3 s.
    QTest::qWait(3500);
    const QList<QByteArray> asked = rig.peer.received().split('\n');
    QVERIFY2(asked.count("Pelun.1>d IsBusy") >= 2 && asked.count("Pelun.1>d IsBusy") <= 3,
             rig.peer.received().constData());
    QCOMPARE(asked.count("Pelun.1>d IsBusy") + 1, asked.size());

    // A value starts the timeout over.
    rig.peer.clearReceived();
    const Lines restart = rig.exchange("d.c>Pelun.1 @GetValue 5\n");
    QCOMPARE(restart.size(), 3); // level alert, CounterReset, CountStart
    rig.peer.clearReceived();
    QTest::qWait(900);
    QVERIFY(!rig.peer.received().contains("IsBusy"));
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
    QVERIFY(!status(rig).contains(QStringLiteral("no values")));
    QTRY_VERIFY_WITH_TIMEOUT(status(rig).contains(QStringLiteral("logged in, no values for ")),
                             8000);
    QCOMPARE(rig.window().windowTitle(), dash + QStringLiteral("connected"));
    rig.exchange("d.c>Pelun.1 @GetValue 5\n");
    QTRY_VERIFY_WITH_TIMEOUT(!status(rig).contains(QStringLiteral("no values")), 3000);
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
    rig.peer.clearReceived();
    rig.peer.send("d.c>Pelun.1 @GetValue 5\n");
    const ChannelState *channel = rig.session().channels().first()->state();
    QTRY_VERIFY_WITH_TIMEOUT(channel->levelAlertsSent() >= 4, 5000);

    rig.peer.closeConnection();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return rig.window().windowTitle().startsWith(dash + QStringLiteral("disconnected"));
        },
        5000));
    const quint64 sent = channel->levelAlertsSent();
    QTest::qWait(300); // six blinks
    QCOMPARE(channel->levelAlertsSent(), sent);
    QCOMPARE(quint64(rig.peer.received().count("Pelun>System _LevelAlert 1 1 ")), sent);
}

QTEST_MAIN(ConnectionWindowTest)
#include "tst_connectionwindow.moc"
