#include "BoundedWait.h"
#include "IniFile.h"
#include "KeyFile.h"
#include "LineClient.h"
#include "SimProcess.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cmath>

// The monitor as it runs on a plant network, against a server that misbehaves: the real
// pelun process (headless, with every debug message on) and kovra-sim with one fault at a
// time. What the monitor did is read from the simulator's record of every line it received.
class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void monitorSurvives_data();
    void monitorSurvives();
    void spoofedSenderStartsNoExchange();
};

namespace {

const QStringList keys { "fault-key-alpha", "fault-key-beta", "fault-key-gamma" };
constexpr int burstSize = 10000;
constexpr int burstsWatched = 3;
// Full scale 2 × burst size: a burst value v reads v / 2000, so its two halves fall into the
// levels Lower and Upper, and the counters' own zeros into Still.
constexpr double fullScale = 2.0 * burstSize;

// Counters that count nothing: every value that is not 0 came from a fault.
const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                           "[Counter1.Ch1]\nModel=constant\nRate=0\n"
                           "[Counter1.Ch2]\nModel=constant\nRate=0\n";

// Every level reports on entry, so every change of level shows in the record with its value.
// Trap holds only the simulator's trap value: a monitor that reports it took a value from a
// line it had to drop.
const QByteArray panelsAndLevels = "ModuleNames=First, Second\nMonitorCycle=200\n"
                                   "[First]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\nparent=1\n"
                                   "full_scale=20000\n"
                                   "[Second]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\n"
                                   "full_scale=20000\n"
                                   "[Levels]\nLevelNames=Still, Lower, Upper, Trap\n"
                                   "[Still]\nLevel=3\nRange=-1, 0.00025\nEventOnActivated=1\n"
                                   "[Lower]\nLevel=1\nRange=0.00025, 5\nEventOnActivated=1\n"
                                   "[Upper]\nLevel=2\nRange=5, 100\nEventOnActivated=1\n"
                                   "[Trap]\nLevel=9\nRange=100, 1e300\nEventOnActivated=1\n";

QRegularExpression record(const QString &pattern)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ") + pattern);
}

const QRegularExpression accepted
    = record(QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Pelun$"));
const QRegularExpression consoleAccepted
    = record(QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Console$"));
const QRegularExpression lostPelun
    = record(QStringLiteral("\\* disconnected 127\\.0\\.0\\.1:\\d+ Pelun$"));
const QRegularExpression countStart
    = record(QStringLiteral("Counter1 < Pelun\\.1>Counter1 CountStart$"));
// The panels' level alerts: id, level number, value.
const QRegularExpression levelAlert
    = record(QStringLiteral("System < Pelun>System _LevelAlert (\\S*) (-?\\d+) (\\S+)$"));

int resident(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toInt();
    }
    return -1;
}

// One run: the simulator with its faults, the monitor pointed at it, and a second client
// "Console" that asks the monitor for its alert levels.
class Run
{
public:
    explicit Run(const QStringList &faults)
        : files(drivers, QStringLiteral("drivers.ini"))
        , sim(QStringLiteral(KOVRA_SIM_BINARY))
    {
        files.writeBeside(QStringLiteral("Pelun.key"), keys.join(QLatin1Char('\n')).toUtf8());
        QStringList arguments { "--port",   "0",         "--keys", files.folder() + "/Pelun.key",
                                "--config", files.path() };
        for (const QString &fault : faults)
            arguments << QStringLiteral("--fault") << fault;
        simStarted = sim.start(arguments);
    }

    ~Run()
    {
        if (pelun.state() != QProcess::NotRunning) {
            pelun.kill();
            pelun.waitForFinished(5000);
        }
    }

    bool startMonitor()
    {
        if (!simStarted)
            return false;
        const QByteArray connection = "[General]\nKovra IP=127.0.0.1\nKovra Port="
            + QByteArray::number(sim.port()) + "\nKey File=" + files.folder().toUtf8() + "/Pelun\n";
        const QString config
            = files.writeBeside(QStringLiteral("Pelun.ini"), connection + panelsAndLevels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        pelun.setProcessEnvironment(environment);
        pelun.setProcessChannelMode(QProcess::MergedChannels);
        pelun.start(QStringLiteral(PELUN_BINARY), { "-c", config });
        return pelun.waitForStarted(5000);
    }

    int count(const QRegularExpression &pattern, int from = 0)
    {
        const QStringList lines = sim.output();
        int n = 0;
        for (int i = from; i < lines.size(); ++i)
            n += pattern.match(lines.at(i)).hasMatch() ? 1 : 0;
        return n;
    }

    bool waitForCount(const QRegularExpression &pattern, int atLeast, int timeoutMs, int from = 0)
    {
        return waitUntil([&] { return count(pattern, from) >= atLeast; }, timeoutMs);
    }

    // Asks the monitor for its levels until every panel has answered (the first request may
    // go to a monitor that still waits for its confirmation, and confirm it).
    bool emitAlertLevelAnswered()
    {
        if (!signIn())
            return false;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const int from = sim.output().size();
            console.send("Console>Pelun.7 EmitAlertLevel");
            const bool answered = waitUntil(
                [&] {
                    return !alertsOf(QStringLiteral("1"), from).isEmpty()
                        && !alertsOf(QStringLiteral("2"), from).isEmpty();
                },
                1000);
            if (answered)
                return true;
        }
        return false;
    }

    // The console's handshake. The welcome is not awaited: a server that never confirms
    // sends none, but routes the console's lines all the same.
    bool signIn()
    {
        if (!console.connectTo(sim.port()))
            return false;
        const QByteArray challenge = console.readLine();
        if (challenge.isNull())
            return false;
        const QString key = KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge));
        console.send("Console " + key.toUtf8());
        return waitForCount(consoleAccepted, 1, 5000);
    }

    // The level alerts of one panel from line `from` on, as (level, value).
    QList<QPair<int, double>> alertsOf(const QString &id, int from = 0)
    {
        QList<QPair<int, double>> alerts;
        const QStringList lines = sim.output();
        for (int i = from; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = levelAlert.match(lines.at(i));
            if (match.hasMatch() && match.captured(1) == id)
                alerts.append({ match.captured(2).toInt(), match.captured(3).toDouble() });
        }
        return alerts;
    }

    bool simStarted = false;
    IniFile files;
    SimProcess sim;
    QProcess pelun;
    LineClient console;
};

// The burst line numbers k that reached a panel, in the order its alerts report them.
QList<int> burstLinesSeen(const QList<QPair<int, double>> &alerts)
{
    QList<int> seen;
    for (const auto &alert : alerts) {
        if (alert.first != 1 && alert.first != 2)
            continue;
        const qint64 raw = std::llround(alert.second * fullScale / 10.0);
        seen.append(int(raw - 1 - (raw > burstSize ? burstSize : 0)));
    }
    return seen;
}

} // namespace

void FaultsTest::monitorSurvives_data()
{
    QTest::addColumn<QStringList>("faults");
    // The simulator's record of the fault, and how often it must show before the checks.
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("connectionKept");
    QTest::addColumn<bool>("cycleGoesOn");

    const QString fault = QStringLiteral("\\* fault 127\\.0\\.0\\.1:\\d+ ");
    const QString acceptedRecord = QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Pelun$");
    QTest::newRow("key refused")
        << QStringList { "refuse" }
        << "\\* refused 127\\.0\\.0\\.1:\\d+ every key for Pelun \\(fault\\)$" << 1 << false
        << false;
    QTest::newRow("handshake never confirmed")
        << QStringList { "no-confirm" } << fault + "no welcome$" << 1 << true << true;
    QTest::newRow("closed in the middle of a line")
        << QStringList { "close-mid-line=12" } << fault + "closing mid-line$" << 1 << false
        << false;
    QTest::newRow("byte by byte") << QStringList { "byte-by-byte" } << acceptedRecord << 1 << true
                                  << true;
    QTest::newRow("garbage") << QStringList { "garbage=2" } << fault + "garbage$" << 20 << true
                             << true;
    QTest::newRow("zero bytes") << QStringList { "zero-bytes=2" } << fault + "zero bytes$" << 20
                                << true << true;
    QTest::newRow("overlong lines")
        << QStringList { "overlong=2" } << fault + "overlong line$" << 20 << true << true;
    QTest::newRow("bursts of 10000 lines")
        << QStringList { QStringLiteral("burst=%1").arg(burstSize) }
        << fault + QStringLiteral("burst of %1 lines$").arg(burstSize) << burstsWatched << true
        << true;
    QTest::newRow("bursts byte by byte")
        << QStringList { QStringLiteral("burst=%1").arg(burstSize), "byte-by-byte" }
        << fault + QStringLiteral("burst of %1 lines$").arg(burstSize) << 1 << true << true;
    QTest::newRow("delayed answers")
        << QStringList { "delay=300" } << acceptedRecord << 1 << true << true;
    QTest::newRow("answer dropped")
        << QStringList { "drop=@GetValue" }
        << fault + "dropped Counter1\\.Ch1>Pelun\\.1 @GetValue 0$" << 1 << true << false;
}

void FaultsTest::monitorSurvives()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, made);
    QFETCH(int, times);
    QFETCH(bool, connectionKept);
    QFETCH(bool, cycleGoesOn);

    Run run(faults);
    QVERIFY(run.startMonitor());
    QVERIFY(run.waitForCount(record(QStringLiteral("\\* connected ")), 1, 10000));
    const bool bursts = faults.first().startsWith(QLatin1String("burst="));
    int residentBefore = 0;
    if (bursts) {
        // The first burst comes 2 s after acceptance: the window is drawn by then, and its
        // fonts are loaded.
        QVERIFY(run.waitForCount(accepted, 1, 10000));
        QTest::qWait(1500);
        residentBefore = resident(run.pelun.processId());
    }
    QVERIFY2(run.waitForCount(record(made), times, 30000), qPrintable(made));

    if (!connectionKept) {
        QVERIFY(run.waitForCount(lostPelun, 1, 10000)
                || run.waitForCount(record(QStringLiteral("\\* disconnected ")), 1, 10000));
        QTest::qWait(500);
    }

    if (bursts) {
        const int size = burstSize;
        const int watched = times;
        // Line k of a burst goes to channel k mod 2: Ch1 (panel 1) takes the even lines,
        // Ch2 (panel 2) the odd ones, each in order and complete, burst after burst.
        for (int panel = 0; panel < 2; ++panel) {
            const QString id = QString::number(panel + 1);
            QList<int> expected;
            for (int burst = 0; burst < watched; ++burst) {
                for (int k = panel; k < size; k += 2)
                    expected.append(k);
            }
            QVERIFY2(waitUntil(
                         [&] { return burstLinesSeen(run.alertsOf(id)).size() >= expected.size(); },
                         60000),
                     qPrintable(QStringLiteral("panel %1 saw %2 of %3 burst values")
                                    .arg(id)
                                    .arg(burstLinesSeen(run.alertsOf(id)).size())
                                    .arg(expected.size())));
            QCOMPARE(burstLinesSeen(run.alertsOf(id)).mid(0, expected.size()), expected);
        }
        const int residentAfter = resident(run.pelun.processId());
        qInfo("resident memory: %d kB before the first burst, %d kB after %d bursts",
              residentBefore, residentAfter, watched);
#if !defined(__SANITIZE_ADDRESS__)
        // The history holds 200 values, whatever came: bursts leave no trace in memory.
        QVERIFY2(residentAfter - residentBefore < 8 * 1024, "resident memory grew");
#endif
    }

    if (connectionKept)
        QVERIFY2(run.emitAlertLevelAnswered(), "EmitAlertLevel was not answered");
    if (cycleGoesOn) {
        const int from = run.sim.output().size();
        QVERIFY2(run.waitForCount(countStart, 2, 10000, from), "the measuring cycle stopped");
    }

    QCOMPARE(run.pelun.state(), QProcess::Running);
    // Nothing that had to be dropped was taken: no trap value, no answer to a line that was
    // never a command.
    for (const QString &id : { QStringLiteral("1"), QStringLiteral("2") }) {
        for (const auto &alert : run.alertsOf(id))
            QVERIFY2(alert.first != 9,
                     qPrintable(QStringLiteral("panel %1 took %2").arg(id).arg(alert.second)));
    }
    QCOMPARE(run.count(record(QStringLiteral(".*Er: Undefined Command$"))), 0);

    run.pelun.terminate();
    QVERIFY(run.pelun.waitForFinished(5000));
    const QByteArray monitorOutput = run.pelun.readAll();
    const QString simOutput = run.sim.output().join(QLatin1Char('\n'));
    for (const QString &key : keys) {
        QVERIFY2(!monitorOutput.contains(key.toUtf8()), "the monitor wrote its key");
        QVERIFY(!simOutput.contains(key));
    }
}

// A client that writes a command under the monitor's own address, to the monitor: its error
// answer goes back to the monitor, which must not answer that in turn.
void FaultsTest::spoofedSenderStartsNoExchange()
{
    Run run({});
    QVERIFY(run.startMonitor());
    QVERIFY(run.waitForCount(accepted, 1, 10000));
    QVERIFY(run.signIn());
    run.console.send("Pelun.9>Pelun.1 Calibrate");
    const QRegularExpression errorAnswer
        = record(QStringLiteral("Pelun < Pelun\\.1>Pelun\\.9 Er: Undefined Command$"));
    QVERIFY(run.waitForCount(errorAnswer, 1, 5000));
    QTest::qWait(1000);
    QCOMPARE(run.count(record(QStringLiteral(".*Er: Undefined Command$"))), 1);
    QCOMPARE(run.pelun.state(), QProcess::Running);
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
