/*
 * Tests the client alone and then the complete monitor program by starting a simulated server
 * process and reading the lines it prints. init() starts a new server for each test and cleanup()
 * drops it, so output positions begin afresh every time. Client tests connect through
 * startClient() and watch signals with spies, while waitForLine() finds what the server logged.
 * The last test launches the monitor as a process of its own and follows its commands in that log.
 */
#include "IniFile.h"
#include "LineClient.h"
#include "SimProcess.h"
#include "client/Kovra.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// The monitor's client, and then the whole monitor, against the simulated server: real
// processes and sockets on 127.0.0.1 with the ports the server picked.
class EndToEndTest : public QObject
{
    Q_OBJECT

public:
    EndToEndTest();

private slots:
    void init();
    void cleanup();

    void clientReachesReady();
    void clientRefusedForAWrongKey();
    void clientRoundTrips();
    void clientAnswersOtherNodes();
    void clientReconnects();
    void monitorRunsMeasuringCycles();

private:
    bool startClient(Kovra &kovra, const QString &keyBase);
    // Index of the first output line at or after `from` that ends in `text`, or -1.
    int waitForLine(const QString &text, int from = 0, int timeoutMs = 10000);

    // Holds the driver settings and both key files that the server and clients are pointed to, so
    // it has to outlive sim; being declared first, it is destroyed last.
    IniFile files;
    QString keyBase;
    std::unique_ptr<SimProcess> sim;
};

namespace {

// Constant rates: with a 0.2 s count the parent channel counts 800 (8 on a full scale of
// 1000), the second one 200; the 974 counts one second at 300.
const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                           "[Counter1.Ch1]\nModel=constant\nRate=4000\n"
                           "[Counter1.Ch2]\nModel=constant\nRate=1000\n"
                           "[Counter2]\nType=974\nChannels=Ch1\n"
                           "[Counter2.Ch1]\nModel=constant\nRate=300\n";

// Starts with plain keys because the test puts its own General section in front. The modules
// appear on the wire by id, not by name: Fast is "Pelun.1". On a scale where full_scale reads as
// 10, the rates give 8, 2 and 3, so only the first reaches Alarm at 7.5.
const QByteArray monitorSettings = "ModuleNames=Fast, Slow, Mca\nMonitorCycle=200\n"
                                   "[Fast]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\nparent=1\n"
                                   "full_scale=1000\n"
                                   "[Slow]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\n"
                                   "full_scale=1000\n"
                                   "[Mca]\ntype=974\nid=3\ndriver=Counter2\nch=Ch1\nparent=1\n"
                                   "full_scale=1000\n"
                                   "[Levels]\nLevelNames=Normal, Alarm\n"
                                   "[Normal]\nLevel=1\nRange=0, 7.5\n"
                                   "[Alarm]\nLevel=2\nRange=7.5, 100\nEventOnActivated=1\n";

// The port of the client's end varies.
const QRegularExpression accepted(QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Pelun$"));

} // namespace

EndToEndTest::EndToEndTest()
    : files(drivers, QStringLiteral("drivers.ini"))
{
    // Keys are separated by spaces or line breaks alike: these are the three that the Console
    // login passes one by one.
    files.writeBeside(QStringLiteral("Pelun.key"), "e2e-a e2e-b\ne2e-c\n");
    files.writeBeside(QStringLiteral("Other.key"), "not-these keys\n");
    keyBase = files.folder() + QStringLiteral("/Pelun");
}

void EndToEndTest::init()
{
    // Port 0 lets the system choose a free port, so sim->port() is of use only after start(). If
    // the check fails, Qt Test skips the test function itself.
    sim = std::make_unique<SimProcess>(QStringLiteral(KOVRA_SIM_BINARY));
    QVERIFY(sim->start({ "--port", "0", "--keys", keyBase + ".key", "--config", files.path() }));
}

// Runs after a failed test as well, so no server is left over for the next one.
void EndToEndTest::cleanup()
{
    sim.reset();
}

// The spy is created before connecting so that the signal can't be missed. A second ready signal
// also counts as failure. The key path comes without its ".key" ending.
bool EndToEndTest::startClient(Kovra &kovra, const QString &keys)
{
    kovra.SetUp(QStringLiteral("127.0.0.1"), QString::number(sim->port()), QStringLiteral("Pelun"),
                keys);
    QSignalSpy ready(&kovra, &Kovra::ConnectionIsReady);
    kovra.ConnectToKovra();
    return ready.wait(10000) && ready.count() == 1;
}

int EndToEndTest::waitForLine(const QString &text, int from, int timeoutMs)
{
    // The text is escaped so that its dots match literally, and tied to the line's end:
    // "_LevelAlert 1 2 8" does not match a line ending in "1 2 85". Anything may stand in front.
    return sim->waitForOutput(
        QRegularExpression(QRegularExpression::escape(text) + QLatin1Char('$')), from, timeoutMs);
}

void EndToEndTest::clientReachesReady()
{
    Kovra kovra;
    QVERIFY(startClient(kovra, keyBase));
    QVERIFY(sim->waitForOutput(accepted) > 0);
}

// The client uses the right name with the wrong key file, so the refusal must name Pelun, and the
// client must see the connection drop.
void EndToEndTest::clientRefusedForAWrongKey()
{
    Kovra kovra;
    QSignalSpy lost(&kovra, &Kovra::Disconnected);
    kovra.SetUp(QStringLiteral("127.0.0.1"), QString::number(sim->port()), QStringLiteral("Pelun"),
                files.folder() + QStringLiteral("/Other"));
    kovra.ConnectToKovra();
    QVERIFY(lost.wait(10000));
    QVERIFY(waitForLine(QStringLiteral("wrong key for Pelun")) > 0);
}

void EndToEndTest::clientRoundTrips()
{
    Kovra kovra;
    QVERIFY(startClient(kovra, keyBase));
    QSignalSpy busy(&kovra, &Kovra::AnsIsBusy);
    QSignalSpy value(&kovra, &Kovra::AnsGetValue);
    // The sender part "7" belongs to no configured module; it shows that the answer comes back to
    // the same sub-address, as "Pelun.7".
    kovra.SendMessage(QStringLiteral("7"), QStringLiteral("Counter1"), QStringLiteral("IsBusy"),
                      QString());
    QVERIFY(busy.wait(5000));
    const SMsg busyAnswer = busy.first().first().value<SMsg>();
    QCOMPARE(busyAnswer.sender, QStringLiteral("Counter1"));
    QCOMPARE(busyAnswer.receiver, QStringLiteral("Pelun.7"));
    QCOMPARE(busyAnswer.params, QStringLiteral("0"));

    kovra.SendMessage(QStringLiteral("7"), QStringLiteral("Counter1.Ch2"),
                      QStringLiteral("GetValue"), QString());
    QVERIFY(value.wait(5000));
    QCOMPARE(value.first().first().value<SMsg>().sender, QStringLiteral("Counter1.Ch2"));

    // With an empty sender the line carries the bare node name, "Pelun>System".
    kovra.SendToSystem(QString(), QStringLiteral("_LevelAlert 7 2 9.5"));
    QVERIFY(waitForLine(QStringLiteral("System < Pelun>System _LevelAlert 7 2 9.5")) > 0);
}

void EndToEndTest::clientAnswersOtherNodes()
{
    Kovra kovra;
    QVERIFY(startClient(kovra, keyBase));
    QSignalSpy asked(&kovra, &Kovra::AskEmitAlertLevel);
    LineClient other;
    QVERIFY(other.login(sim->port(), QStringLiteral("Console"), { "e2e-a", "e2e-b", "e2e-c" }));
    // Addressed to a sub-node of the client, the request still arrives as a signal.
    other.send("Console>Pelun.4 EmitAlertLevel");
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.first().first().value<SMsg>().sender, QStringLiteral("Console"));
    // Calibrate is a command the client does not know. It answers by itself, to the full address
    // "Console.x" and from its bare name.
    other.send("Console.x>Pelun Calibrate 3");
    QCOMPARE(other.readLine(), QByteArray("Pelun>Console.x Er: Undefined Command"));
}

void EndToEndTest::clientReconnects()
{
    Kovra kovra;
    QVERIFY(startClient(kovra, keyBase));
    // Created after the first login, so this spy sees only the ready signal of the second
    // connection.
    QSignalSpy ready(&kovra, &Kovra::ConnectionIsReady);
    QSignalSpy reconnected(&kovra, &Kovra::ReConnected);
    kovra.ReConnect();
    // Checked without waiting, so ReConnected has to be emitted before ReConnect() returns.
    QCOMPARE(reconnected.count(), 1);
    QVERIFY(ready.wait(10000));
    // The log must show accepted, disconnected and accepted in that order. Each search starts from
    // the previous hit; without that, the first "accepted" line would pass for the second.
    const int first = sim->waitForOutput(accepted);
    const int gone = sim->waitForOutput(
        QRegularExpression(QStringLiteral("\\* disconnected 127\\.0\\.0\\.1:\\d+ Pelun$")), first);
    QVERIFY(first > 0 && gone > first);
    QVERIFY(sim->waitForOutput(accepted, gone) > gone);
    // The new connection is served: a request gets its answer.
    QSignalSpy busy(&kovra, &Kovra::AnsIsBusy);
    kovra.SendMessage(QStringLiteral("1"), QStringLiteral("Counter2"), QStringLiteral("IsBusy"),
                      QString());
    QVERIFY(busy.wait(5000));
}

void EndToEndTest::monitorRunsMeasuringCycles()
{
    // The General section stays open at the end of this text, so ModuleNames and MonitorCycle from
    // monitorSettings fall into it.
    IniFile config("[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(sim->port())
                   + "\nKey File=" + keyBase.toUtf8() + "\n" + monitorSettings);
    QProcess pelun;
    pelun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the monitor create its windows on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    pelun.setProcessEnvironment(environment);
    pelun.start(QStringLiteral(PELUN_BINARY), { "-c", config.path() });
    QVERIFY(pelun.waitForStarted(5000));

    // The parents set their devices up, in this order, before anything else.
    const QStringList setUp { "System < Pelun.1>System flgon Counter1",
                              "Counter1 < Pelun.1>Counter1 IsBusy",
                              "Counter1 < Pelun.1>Counter1 Reset",
                              "Counter1 < Pelun.1>Counter1 CounterReset",
                              "Counter1 < Pelun.1>Counter1 SetTimerPreset 200000",
                              "System < Pelun.3>System flgon Counter2",
                              "Counter2 < Pelun.3>Counter2 IsBusy",
                              "Counter2 < Pelun.3>Counter2 Reset",
                              "Counter2 < Pelun.3>Counter2 SetMode 0",
                              "Counter2 < Pelun.3>Counter2 SetCountPreset 1,1" };
    // The search position moves just past each hit, which enforces the order while letting other
    // lines stand between. The cycle of 200 gives a timer preset of 200000, and for the 974 a
    // count preset of one second, the cycle being shorter than that.
    int at = 0;
    for (const QString &line : setUp) {
        const int found = waitForLine(line, at);
        QVERIFY2(found >= at, qPrintable(line));
        at = found + 1;
    }

    // Three full cycles of the CT08: both channels read, then the parent restarts the count.
    const QStringList cycle { "Counter1 < Pelun.1>Counter1.Ch1 GetValue",
                              "Counter1 < Pelun.2>Counter1.Ch2 GetValue",
                              "Counter1 < Pelun.1>Counter1 CounterReset",
                              "Counter1 < Pelun.1>Counter1 CountStart" };
    // Continues from the set-up's position. Lines from Counter2 may fall in between and are passed
    // over; a miss returns -1 and fails the comparison with at.
    for (int round = 0; round < 3; ++round) {
        for (const QString &line : cycle) {
            const int found = waitForLine(line, at);
            QVERIFY2(found >= at, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(line)));
            at = found + 1;
        }
    }
    // The parent channel's 800 counts are 8 on its scale: inside the alarm level.
    QVERIFY(waitForLine(QStringLiteral("System < Pelun>System _LevelAlert 1 2 8")) > 0);
    // Run follows a reading of the 974, so this shows its cycle turning too. The search starts at
    // the top because the line may have come during the CT08 rounds.
    QVERIFY(waitForLine(QStringLiteral("Counter2 < Pelun.3>Counter2 Run")) > 0);
    // Nobody else reports an alarm: the other channels stay below it.
    const QStringList output = sim->output();
    // The first channel stays in Alarm through several cycles, and its constant value must not
    // report again, so one line is expected in total.
    QCOMPARE(output.filter(QStringLiteral("_LevelAlert")).size(), 1);
    QCOMPARE(pelun.state(), QProcess::Running);

    // Asks the monitor to close and requires that it ends within five seconds; the exit code is
    // not checked. If a check above fails, the QProcess destructor kills the program instead.
    pelun.terminate();
    QVERIFY(pelun.waitForFinished(5000));
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
