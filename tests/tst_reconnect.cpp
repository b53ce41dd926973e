#include "FaultRun.h"
#include "loopback/BoundedWait.h"

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

// The monitor process when its connection fails or its answers go wrong, against kovra-sim:
// what it tells on standard error, what it sends again, and what it never sends.
class ReconnectTest : public QObject
{
    Q_OBJECT

private slots:
    void restartedServer_data();
    void restartedServer();
    void watchdogResumesCycle();
    void unknownChannelGivesNoValue();
    void retriedWithBackOff_data();
    void retriedWithBackOff();
    void serverNotReading();
    void blinkAlertsResumeAfterRestart_data();
    void blinkAlertsResumeAfterRestart();
};

namespace {

constexpr int intervalMs = 250;
const QByteArray reconnecting = "Reconnect Interval=" + QByteArray::number(intervalMs) + "\n";

const QRegularExpression setUpFlgon
    = record(QStringLiteral("System < Pelun\\.1>System flgon Counter1$"));
const QRegularExpression setUpPreset
    = record(QStringLiteral("Counter1 < Pelun\\.1>Counter1 SetTimerPreset 200000$"));
const QRegularExpression anyConnection = record(QStringLiteral("\\* connected "));
const QRegularExpression anyRefusal = record(QStringLiteral("\\* refused "));

// Milliseconds of the day of each record that matches.
QList<int> recordTimes(const QStringList &lines, const QRegularExpression &pattern)
{
    QList<int> times;
    for (const QString &line : lines) {
        if (!pattern.match(line).hasMatch())
            continue;
        times << QTime::fromString(line.left(12), QStringLiteral("HH:mm:ss.zzz"))
                     .msecsSinceStartOfDay();
    }
    return times;
}

} // namespace

void ReconnectTest::restartedServer_data()
{
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("reconnection on") << reconnecting << true;
    QTest::newRow("default configuration") << QByteArray() << false;
}

// The server is killed and a new one listens on the same port.
void ReconnectTest::restartedServer()
{
    QFETCH(QByteArray, general);
    QFETCH(bool, comesBack);
    Run run({});
    QVERIFY(run.startMonitor(general));
    // A count started after a value came: the server had sent lines since the login, so the
    // loss cannot look like a refused key, however soon it comes.
    QVERIFY(run.waitForCount(countStart, 1, 10000));
    const quint16 port = run.sim.port();
    QVERIFY(run.sim.stop(SIGKILL));

    SimProcess second(QStringLiteral(KOVRA_SIM_BINARY));
    QVERIFY(second.start(run.simArguments(port)));
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    if (!comesBack) {
        // Nothing brings the connection back, at any time: the monitor's own test runs it on a
        // clock for minutes. Here the process is seen told of the loss, and given a moment.
        QVERIFY(waitUntil(
            [&] { return run.monitorOutput().contains("pelun.connection: disconnected"); }, 5000));
        QTest::qWait(200);
        QCOMPARE(recordTimes(second.output(), anyConnection).size(), 0);
        QVERIFY(run.monitorOutput().contains("pelun.connection: disconnected"));
        QCOMPARE(run.pelun.state(), QProcess::Running);
        return;
    }
    QVERIFY(second.waitForOutput(countStart, 0, intervalMs + 2000) >= 0);
    qInfo("values again %lld ms after the restart", sinceRestart.elapsed());
    QVERIFY(second.waitForOutput(setUpFlgon) >= 0);
    QVERIFY(second.waitForOutput(setUpPreset) >= 0);
    const QByteArray told = run.monitorOutput();
    QVERIFY(told.contains("pelun.connection: reconnecting"));
    QVERIFY(told.contains("last loss: closed by the server"));
}

// One value answer is lost: the parent panel asks its driver again after "Value Timeout". The
// counts end ten times sooner, so that a cycle without a loss takes a small part of the wait.
void ReconnectTest::watchdogResumesCycle()
{
    Run run({ "drop=@GetValue" }, 10);
    QVERIFY(run.startMonitor("Value Timeout=400\n"));
    const QRegularExpression dropped = record(QStringLiteral(
        "\\* fault 127\\.0\\.0\\.1:\\d+ dropped Counter1\\.Ch1>Pelun\\.1 @GetValue 0$"));
    QVERIFY(run.waitForCount(dropped, 1, 10000));
    const int from = run.sim.output().size();
    QVERIFY2(run.waitForCount(countStart, 2, 5000, from), "the measuring cycle stayed stopped");
    QVERIFY(run.count(record(QStringLiteral("Counter1 < Pelun\\.1>Counter1 IsBusy$")), from) >= 1);
}

// A channel the driver does not have: its error answers are no values, so no level is
// entered and nothing is reported; the device's cycle goes on for the channel it has.
void ReconnectTest::unknownChannelGivesNoValue()
{
    QByteArray panels = panelsAndLevels;
    panels.replace("ch=Ch1\n", "ch=Ch9\n");
    // It counts cycles, not seconds: the counts end ten times sooner.
    Run run({}, 10);
    QVERIFY(run.startMonitor(QByteArray(), panels));
    QVERIFY(run.waitForCount(
        record(QStringLiteral("Counter1 < Pelun\\.1>Counter1\\.Ch9 GetValue$")), 3, 10000));
    QVERIFY(run.waitForCount(countStart, 3, 5000));
    QCOMPARE(run.alertsOf(QStringLiteral("1")).size(), 0);
    // The panel beside it takes its values as before.
    QVERIFY(!run.alertsOf(QStringLiteral("2")).isEmpty());
}

void ReconnectTest::retriedWithBackOff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("key refused") << "refuse"
                                 << QByteArray(
                                        "last loss: closed right after the handshake: a wrong key, "
                                        "or the node name 'Pelun' already logged in")
                                 << 4 << 8000;
    // The key is taken, but the connection closed before a whole line came after the
    // welcome: no good connection, so the wait grows as for a refused key.
    QTest::newRow("closed right after the welcome")
        << "close-mid-line=1"
        << QByteArray("last loss: closed right after the handshake: a wrong key, or the node name "
                      "'Pelun' already logged in")
        << 4 << 8000;
    // A server that never confirms costs each attempt the login limit of 10 s: that case runs
    // on the test's clock in tst_connectionwindow (unconfirmedLoginTimesOutAndBacksOff), with
    // the same configuration, supervisor and status line as here.
}

void ReconnectTest::retriedWithBackOff()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, reason);
    QFETCH(int, attempts);
    QFETCH(int, timeoutMs);
    Run run({ fault });
    QVERIFY(run.startMonitor(reconnecting));
    QVERIFY(run.waitForCount(anyConnection, attempts, timeoutMs));
    QVERIFY2(waitUntil([&] { return run.monitorOutput().contains(reason); }, 3000),
             run.monitorOutput().constData());
    const QList<int> times = recordTimes(run.sim.output(), anyConnection);
    QList<int> gaps;
    for (int i = 1; i < times.size(); ++i)
        gaps << times.at(i) - times.at(i - 1);
    qInfo() << "gaps between attempts (ms):" << gaps;
    QVERIFY(gaps.first() >= intervalMs - 100);
    // Each failed attempt doubles the wait before the next.
    for (int i = 1; i < gaps.size(); ++i)
        QVERIFY2(gaps.at(i) > gaps.at(i - 1) * 3 / 2, "the wait did not grow");
}

// A server that never reads what the monitor answers it: the monitor drops the connection
// instead of keeping the answers, and its memory stays bounded.
void ReconnectTest::serverNotReading()
{
    Run run({ "no-read" });
    QVERIFY(run.startMonitor());
    QVERIFY(run.waitForCount(accepted, 1, 10000));
    const int residentAtStart = resident(run.pelun.processId());
    QVERIFY(waitUntil([&] { return run.monitorOutput().contains("last loss: server not reading"); },
                      20000));
    QVERIFY(run.waitForCount(lostPelun, 1, 10000));
    const int residentAfter = resident(run.pelun.processId());
    qInfo("resident memory: %d kB when accepted, %d kB after the loss", residentAtStart,
          residentAfter);
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY2(residentAfter - residentAtStart < 24 * 1024, "resident memory grew");
#endif
    QCOMPARE(run.pelun.state(), QProcess::Running);
}

void ReconnectTest::blinkAlertsResumeAfterRestart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("server challenges at once") << QString();
    // Every line of the server, its challenge too, comes late: many blinks fall between the
    // new connection and the login.
    QTest::newRow("server slow to challenge") << QStringLiteral("delay=150");
}

// Both channels read 0, which lies in a level that blinks every 40 ms and reports on every
// blink. The display goes on blinking while the server is gone, so its alerts keep coming
// while the monitor connects again: none of them may go out before the login.
void ReconnectTest::blinkAlertsResumeAfterRestart()
{
    QFETCH(QString, fault);
    const QByteArray blinking
        = QByteArray(panelsAndLevels)
              .replace(
                  "[Levels]\nLevelNames=Still, Lower, Upper, Trap\n",
                  "[Levels]\nLevelNames=Blink\n[Blink]\nLevel=5\nRange=-1, 100\nBrink=1\nCycle=40\n"
                  "EventWCycle=1\nEventOnActivated=1\n");
    Run run(fault.isEmpty() ? QStringList() : QStringList { fault });
    QVERIFY(run.startMonitor(reconnecting, blinking));
    QVERIFY(waitUntil([&] { return run.alertsOf(QStringLiteral("1")).size() >= 5; }, 10000));
    const quint16 port = run.sim.port();
    QVERIFY(run.sim.stop(SIGKILL));

    SimProcess second(QStringLiteral(KOVRA_SIM_BINARY));
    QVERIFY(second.start(run.simArguments(port)));
    const int login = second.waitForOutput(accepted, 0, intervalMs + 5000);
    QVERIFY2(login >= 0, qPrintable(second.output().join(QLatin1Char('\n'))));
    const QRegularExpression blinkAlert
        = record(QStringLiteral("System < Pelun>System _LevelAlert [12] 5 0$"));
    QVERIFY(second.waitForOutput(blinkAlert, login + 1, 5000) > login);
    QCOMPARE(second.waitForOutput(anyRefusal, 0, 0), -1);
}

QTEST_MAIN(ReconnectTest)
#include "tst_reconnect.moc"
