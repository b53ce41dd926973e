#include "FaultRun.h"
#include "loopback/BoundedWait.h"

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

constexpr int burstSize = 10000;
constexpr int burstsWatched = 3;
// The first burst 0.8 s after acceptance (with the counts ten times quicker, the fourth count
// starts 0.1 s after it on an idle machine), the next ones half a second apart: each is worked
// through well before the next, and one that comes while the last is still being read only adds to
// what memory must bear. Written byte by byte, a burst takes the server seconds, so that row keeps
// the bursts 5 s apart and watches the first.
const QString burstAfter = QStringLiteral("burst-after=800");
const QString burstEvery = QStringLiteral("burst-every=500");
// Full scale 2 × burst size: a burst value v reads v / 2000, so its two halves fall into the
// levels Lower and Upper, and the counters' own zeros into Still.
constexpr double fullScale = 2.0 * burstSize;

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
    // One after every line the server sends: twenty of them come within the first few cycles.
    QTest::newRow("garbage") << QStringList { "garbage=1" } << fault + "garbage$" << 20 << true
                             << true;
    QTest::newRow("zero bytes") << QStringList { "zero-bytes=1" } << fault + "zero bytes$" << 20
                                << true << true;
    QTest::newRow("overlong lines")
        << QStringList { "overlong=1" } << fault + "overlong line$" << 20 << true << true;
    QTest::newRow("bursts of 10000 lines")
        << QStringList { QStringLiteral("burst=%1").arg(burstSize), burstAfter, burstEvery }
        << fault + QStringLiteral("burst of %1 lines$").arg(burstSize) << burstsWatched << true
        << true;
    QTest::newRow("bursts byte by byte")
        << QStringList { QStringLiteral("burst=%1").arg(burstSize), burstAfter, "byte-by-byte" }
        << fault + QStringLiteral("burst of %1 lines$").arg(burstSize) << 1 << true << true;
    QTest::newRow("delayed answers")
        << QStringList { "delay=150" } << acceptedRecord << 1 << true << true;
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

    // The rows count faults, lines and cycles, not seconds: the counts end ten times sooner.
    Run run(faults, 10);
    QVERIFY(run.startMonitor());
    QVERIFY(run.waitForCount(record(QStringLiteral("\\* connected ")), 1, 10000));
    const bool bursts = faults.first().startsWith(QLatin1String("burst="));
    int residentBefore = 0;
    if (bursts) {
        // The first burst comes 0.8 s after acceptance. A few counts of the cycle come before
        // it: the window is drawn by then, and its fonts are loaded.
        QVERIFY(run.waitForCount(accepted, 1, 10000));
        QVERIFY(run.waitForCount(countStart, 4, 10000));
        residentBefore = resident(run.pelun.processId());
        QVERIFY2(run.count(record(made)) == 0, "the first burst came before the memory was read");
    }
    QVERIFY2(run.waitForCount(record(made), times, 30000), qPrintable(made));

    if (!connectionKept) {
        QVERIFY(run.waitForCount(lostAny, 1, 10000));
        QTest::qWait(200);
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
    // An answer to the answer would follow within a moment.
    QTest::qWait(200);
    QCOMPARE(run.count(record(QStringLiteral(".*Er: Undefined Command$"))), 1);
    QCOMPARE(run.pelun.state(), QProcess::Running);
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
