#include "FreePort.h"
#include "IniFile.h"
#include "SimProcess.h"
#include "loopback/BoundedWait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {

// Constant rates: with a 0.2 s count the parent channel counts 800, which is in the alarm
// level on a full scale of 1000.
const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                           "[Counter1.Ch1]\nModel=constant\nRate=4000\n"
                           "[Counter1.Ch2]\nModel=constant\nRate=1000\n";
// Begins without a section header because it is appended to the [General] keys written in the
// test, so the two module keys must stay first. Fast shows 800 / 1000 of a scale of 10, which is 8
// and inside Alarm (7.5 to 100); Slow counts 200 by the same arithmetic, shows 2 and stays in
// Normal.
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
    // A file that does not exist yet reads as empty, so a polling caller simply tries again.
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
    // With HTTP/1.0 the server's closing of the connection ends the answer, so this reads until
    // then, or until 2 s pass without data. The last readAll below takes bytes that arrived
    // together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// Local time with milliseconds and the offset from UTC, as the log and the journal write it.
const QString isoTime
    = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}([+-]\\d\\d:\\d\\d|Z)");

// The scrape's types and samples, but for the build's version; the ages and the counts of
// values, which depend on the moment of the scrape, read "N".
QByteArray seriesOf(const QByteArray &scrape)
{
    QByteArray series;
    const QRegularExpression moving(QStringLiteral("^(pelun_value_age_seconds|pelun_values_total)"
                                                   "(\\{.*\\}) .*$"));
    for (const QByteArray &line : scrape.mid(scrape.indexOf("\r\n\r\n") + 4).split('\n')) {
        if (line.isEmpty() || line.startsWith("# HELP") || line.contains("pelun_build_info"))
            continue;
        const QString text = QString::fromUtf8(line);
        const QRegularExpressionMatch match = moving.match(text);
        series += match.hasMatch() ? (match.captured(1) + match.captured(2)).toUtf8() + " N\n"
                                   : line + '\n';
    }
    return series;
}

// The series after the first values: the fast channel in the alarm level, with the one level
// alert of its entry; the slow one in the normal level. Without a window no one
// acknowledges, so no alarm is served as unacknowledged.
const QByteArray expectedSeries
    = "# TYPE pelun_connected gauge\n"
      "pelun_connected 1\n"
      "# TYPE pelun_connection_losses_total counter\n"
      "pelun_connection_losses_total 0\n"
      "# TYPE pelun_disconnected_since_seconds gauge\n"
      "# TYPE pelun_alarm_flood gauge\n"
      "pelun_alarm_flood 0\n"
      "# TYPE pelun_alarms_raised_total counter\n"
      "pelun_alarms_raised_total{priority=\"1\"} 0\n"
      "pelun_alarms_raised_total{priority=\"2\"} 0\n"
      "pelun_alarms_raised_total{priority=\"3\"} 1\n"
      "pelun_alarms_raised_total{priority=\"4\"} 0\n"
      "# TYPE pelun_value gauge\n"
      "pelun_value{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 8\n"
      "pelun_value{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 2\n"
      "# TYPE pelun_raw_value gauge\n"
      "pelun_raw_value{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 800\n"
      "pelun_raw_value{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 200\n"
      "# TYPE pelun_level gauge\n"
      "pelun_level{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 2\n"
      "pelun_level{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 1\n"
      "# TYPE pelun_value_age_seconds gauge\n"
      "pelun_value_age_seconds{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} N\n"
      "pelun_value_age_seconds{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} N\n"
      "# TYPE pelun_stale gauge\n"
      "pelun_stale{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 0\n"
      "pelun_stale{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 0\n"
      "# TYPE pelun_unacknowledged gauge\n"
      "# TYPE pelun_alarm_state gauge\n"
      "pelun_alarm_state{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 1\n"
      "pelun_alarm_state{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 0\n"
      "# TYPE pelun_alarm_priority gauge\n"
      "pelun_alarm_priority{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 3\n"
      "pelun_alarm_priority{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 0\n"
      "# TYPE pelun_values_total counter\n"
      "pelun_values_total{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} N\n"
      "pelun_values_total{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} N\n"
      "# TYPE pelun_level_alerts_total counter\n"
      "pelun_level_alerts_total{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 1\n"
      "pelun_level_alerts_total{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 0\n"
      "# TYPE pelun_error_answers_total counter\n"
      "pelun_error_answers_total{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"} 0\n"
      "pelun_error_answers_total{module=\"Slow\",id=\"2\",address=\"Counter1.Ch2\"} 0\n";

} // namespace

// The monitor without a window and without a display platform, against the simulated server:
// it makes no widget (no platform is there to make one on), runs the channels' cycles, the alerts,
// the value log, the alarm journal's file and the metrics, and ends cleanly on SIGTERM and SIGINT.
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
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY" })
        environment.remove(QString::fromLatin1(display));
    // A platform that does not exist: the first widget, or any application of widgets, would
    // end the monitor at once for want of it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("pelun-no-such-platform"));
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
    QVERIFY(!metrics.contains("pelun_unacknowledged{"));

    const QList<QByteArray> logLines = contentsOf(valueLog).split('\n');
    QCOMPARE(logLines.first(),
             QByteArray("time,module,channel address,raw value,display value,"
                        "level,level name\r"));
    const QRegularExpression logLine(
        QStringLiteral(
            "^%1,(Fast,Counter1\\.Ch1|Slow,Counter1\\.Ch2),\\d+,[\\d.]+,(1,Normal|2,Alarm)\r$")
            .arg(isoTime));
    for (const QByteArray &line : logLines.mid(1, 6))
        QVERIFY2(logLine.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    const QList<QByteArray> journalLines = contentsOf(journal).split('\n');
    QCOMPARE(journalLines.first(),
             QByteArray("time,module,channel address,event,level,level name,raw value,"
                        "priority,operator,host,comment\r"));
    // The monitor's start, a row of its own; then the first alarm of the run, raised while no
    // other stood: "first out".
    QVERIFY2(QRegularExpression(QStringLiteral("^%1,,,monitor started,,,,,,,\r$").arg(isoTime))
                 .match(QString::fromUtf8(journalLines.value(1)))
                 .hasMatch(),
             journalLines.value(1).constData());
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^%1,Fast,Counter1\\.Ch1,entered,2,Alarm,800,3,,,first out\r$")
                     .arg(isoTime))
                 .match(QString::fromUtf8(journalLines.value(2)))
                 .hasMatch(),
             journalLines.value(2).constData());
    QCOMPARE(seriesOf(metrics), expectedSeries);

    ::kill(pelun.processId(), signalNumber);
    QVERIFY(pelun.waitForFinished(10000));
    QCOMPARE(pelun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pelun.exitCode(), 0);
    QVERIFY2(QRegularExpression(QStringLiteral(",,,monitor stopped,,,,,,,\r\n$"))
                 .match(QString::fromUtf8(contentsOf(journal)))
                 .hasMatch(),
             contentsOf(journal).right(200).constData());
}

QTEST_MAIN(HeadlessTest)
#include "tst_headless.moc"
