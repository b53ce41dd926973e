#include "BoundedWait.h"
#include "FreePort.h"
#include "IniFile.h"
#include "SimProcess.h"

#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {

// Constant rates: with a 0.2 s count the parent channel counts 800, which is in the alarm
// level on a full scale of 1000.
const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                           "[Counter1.Ch1]\nModel=constant\nRate=4000\n"
                           "[Counter1.Ch2]\nModel=constant\nRate=1000\n";
const QByteArray modules = "ModuleNames=Fast, Slow\nMonitorCycle=200\n"
                           "[Fast]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\nparent=1\n"
                           "full_scale=1000\n"
                           "[Slow]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\nfull_scale=1000\n"
                           "[Levels]\nLevelNames=Normal, Alarm\n"
                           "[Normal]\nLevel=1\nRange=0, 7.5\n"
                           "[Alarm]\nLevel=2\nRange=7.5, 100\nBrink=1\nCycle=500\n"
                           "EventOnActivated=1\n";

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One HTTP/1.0 request for the metrics; empty when no answer came in time.
QByteArray scrape(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return QByteArray();
    socket.write("GET /metrics HTTP/1.0\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

} // namespace

// The monitor without a window and without a display, against the simulated server: it runs
// the panels' cycles, the alerts, the value log, the alarm journal's file and the metrics, and
// ends cleanly on SIGTERM and SIGINT.
class HeadlessTest : public QObject
{
    Q_OBJECT

private slots:
    void runsAndStopsCleanly_data();
    void runsAndStopsCleanly();
};

void HeadlessTest::runsAndStopsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void HeadlessTest::runsAndStopsCleanly()
{
    QFETCH(int, signalNumber);
    IniFile files(drivers, QStringLiteral("drivers.ini"));
    files.writeBeside(QStringLiteral("Pelun.key"), "headless-0 headless-1\n");
    SimProcess sim(QStringLiteral(KOVRA_SIM_BINARY));
    QVERIFY(sim.start(
        { "--port", "0", "--keys", files.folder() + "/Pelun.key", "--config", files.path() }));
    const quint16 metricsPort = freePort();
    const QString valueLog = files.folder() + QStringLiteral("/values.csv");
    const QString journal = files.folder() + QStringLiteral("/alarms.csv");
    files.writeBeside(QStringLiteral("Pelun.ini"),
                      "[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(sim.port())
                          + "\nKey File=" + files.folder().toUtf8() + "/Pelun\nValue Log="
                          + valueLog.toUtf8() + "\nJournal File=" + journal.toUtf8()
                          + "\nMetrics Port=" + QByteArray::number(metricsPort) + "\n" + modules);

    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    pelun.setProcessEnvironment(environment);
    pelun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pelun.start(QStringLiteral(PELUN_BINARY),
                { QStringLiteral("--headless"), QStringLiteral("-c"),
                  files.folder() + QStringLiteral("/Pelun.ini") });
    QVERIFY(pelun.waitForStarted(5000));

    // Values in the log, the alarm in the journal's file, and the level alert on the wire.
    QVERIFY(waitUntil([&] { return contentsOf(valueLog).count('\n') >= 6; }, 20000));
    QVERIFY(waitUntil([&] { return contentsOf(journal).contains(",Fast,Counter1.Ch1,entered,2,"); },
                      10000));
    QVERIFY(waitUntil(
        [&] {
            return sim.output()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("Pelun>System _LevelAlert 1 2 8"));
        },
        10000));
    const QByteArray metrics = scrape(metricsPort);
    QVERIFY2(metrics.contains("pelun_value{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 8\n"),
             metrics.constData());
    QVERIFY(metrics.contains(
        "pelun_unacknowledged{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 1\n"));

    ::kill(pelun.processId(), signalNumber);
    QVERIFY(pelun.waitForFinished(10000));
    QCOMPARE(pelun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pelun.exitCode(), 0);
}

QTEST_MAIN(HeadlessTest)
#include "tst_headless.moc"
