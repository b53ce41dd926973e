#include "AlertmanagerProcess.h"
#include "ConstantCounter.h"
#include "IniFile.h"
#include "LoopbackHttp.h"
#include "Monitor.h"
#include "PrometheusProcess.h"
#include "SimProcess.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "loopback/BoundedWait.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsSource.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Two channels at constant rates, whose values hold still between scrapes.
const QByteArray modules = constantCounterModules
    + "[Levels]\nLevelNames=Normal, High\n"
      "[Normal]\nLevel=1\nRange=0, 5\n"
      "[High]\nLevel=2\nRange=5, 10\nBrink=1\nCycle=500\n";

// The selector `promql` narrowed to the target on `port`.
QString onTarget(const QString &promql, quint16 port)
{
    const QString instance = QStringLiteral("instance=\"127.0.0.1:%1\"").arg(port);
    return promql.endsWith(QLatin1Char('}'))
        ? promql.chopped(1) + QLatin1Char(',') + instance + QLatin1Char('}')
        : promql + QLatin1Char('{') + instance + QLatin1Char('}');
}

ChannelMetrics channel(const QString &module, const QString &id, double value,
                       const QString &rawText)
{
    ChannelMetrics c;
    c.module = module;
    c.id = id;
    c.address = QStringLiteral("Counter1.Ch") + id;
    c.hasValue = !rawText.isEmpty();
    c.value = value;
    c.rawText = rawText;
    c.level = 2;
    c.ageSeconds = 0.5;
    c.counters = { 123456789, 7, 1 };
    return c;
}

// How often Prometheus scrapes its targets and evaluates the rules.
constexpr int evaluationMs = 250;

// The example's rules with every wait ("for") 240 times shorter, a minute as one evaluation,
// so that an outage is alerted on within a second or two and in the same order: the shortest
// wait still spans a whole evaluation.
QByteArray quickRules()
{
    QFile file(QStringLiteral(PELUN_EXAMPLES "/prometheus/pelun-rules.yml"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QString rules = QString::fromUtf8(file.readAll());
    // Minutes only: a wait in milliseconds ends in "ms", not in "m".
    const QRegularExpression wait(QStringLiteral("for: (\\d+)m$"),
                                  QRegularExpression::MultilineOption);
    QRegularExpressionMatch match;
    while ((match = wait.match(rules)).hasMatch())
        rules.replace(match.capturedStart(), match.capturedLength(),
                      QStringLiteral("for: %1ms").arg(match.captured(1).toInt() * evaluationMs));
    return rules.toUtf8();
}

// What Alertmanager holds of one monitor's outage: the group names of its groups with an
// alert that notifies (neither inhibited nor silenced), and its alerts that another one
// inhibits.
struct Outage
{
    QStringList notifying; // "alertname instance" of each such group
    QStringList inhibited; // "alertname module" of each such alert
};

Outage outageOf(const QJsonArray &groups, const QString &instance)
{
    Outage outage;
    for (const QJsonValue &group : groups) {
        const QJsonObject labels = group[QLatin1String("labels")].toObject();
        if (labels[QLatin1String("instance")].toString() != instance)
            continue;
        bool notifies = false;
        for (const QJsonValue &alert : group[QLatin1String("alerts")].toArray()) {
            const QJsonObject status = alert[QLatin1String("status")].toObject();
            if (status[QLatin1String("state")].toString() == QLatin1String("active"))
                notifies = true;
            else if (!status[QLatin1String("inhibitedBy")].toArray().isEmpty())
                outage.inhibited.append(
                    alert[QLatin1String("labels")][QLatin1String("alertname")].toString()
                    + QLatin1Char(' ')
                    + alert[QLatin1String("labels")][QLatin1String("module")].toString());
        }
        if (notifies)
            outage.notifying.append(labels[QLatin1String("alertname")].toString() + QLatin1Char(' ')
                                    + labels[QLatin1String("instance")].toString());
    }
    outage.inhibited.sort();
    return outage;
}

} // namespace

// A real Prometheus, started once (each start costs it about 5 s), scraping three targets: a
// metrics server serving fixed figures, where what it stores is what was served, to the last
// bit of each number and the last character of each label; the monitor against the simulated
// server, where what it stores of each channel is what the panel shows; and a headless monitor
// process with its own simulated server, whose outages the example's alert rules and its
// Alertmanager routing turn into notifications.
class PrometheusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesAsServed_data();
    void valuesAsServed();
    void labelsAsServed();
    void noValueBeforeTheFirst();
    void valuesAsShown();
    // Last: it ends its server and its monitor.
    void serverLossIsOneNotification();
    void cleanupTestCase();

private:
    // Of the fixed figures.
    std::optional<QVector<PromSample>> query(const QString &promql);
    // Of the monitor: the one sample's value, or empty.
    QString monitorValueOf(const QString &promql);
    bool startMonitor();
    bool startRoutedMonitor();
    QString routedInstance() const { return QStringLiteral("127.0.0.1:%1").arg(routedPort); }

    MetricsSnapshot snapshot;
    std::unique_ptr<MetricsServer> server;
    std::unique_ptr<IniFile> files;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<IniFile> config;
    std::unique_ptr<Monitor> monitor;
    quint16 monitorPort = 0;
    // The monitor whose alerts are routed, when Alertmanager is there.
    std::unique_ptr<IniFile> routedFiles;
    std::unique_ptr<SimProcess> routedSim;
    std::unique_ptr<QProcess> routedPelun;
    quint16 routedPort = 0;
    std::unique_ptr<AlertmanagerProcess> alertmanager;
    std::unique_ptr<PrometheusProcess> prometheus;
};

void PrometheusTest::initTestCase()
{
    if (QByteArray(PELUN_PROMETHEUS).isEmpty())
        QSKIP("prometheus was not found (Debian package prometheus, scripts/setup prometheus)");
    snapshot.processMetrics = { true, 3, QStringLiteral("0.1") };
    snapshot.channels
        = { channel(QStringLiteral("Ramp"), QStringLiteral("1"), 4.25, QStringLiteral("425")),
            channel(QStringLiteral("Third"), QStringLiteral("2"), 1.0 / 3,
                    QStringLiteral("333.3333333333333")),
            channel(QStringLiteral("Tiny"), QStringLiteral("3"), 1e-300, QStringLiteral("1e-297")),
            channel(QString::fromUtf8("Zähler \"A\"\\\nzwei"), QStringLiteral("4"), 0.1,
                    QStringLiteral("10")),
            channel(QStringLiteral("Waiting"), QStringLiteral("5"), 0, QString()) };
    server = std::make_unique<MetricsServer>(snapshot);
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    QVERIFY(startMonitor());
    prometheus = std::make_unique<PrometheusProcess>(QStringLiteral(PELUN_PROMETHEUS));
    prometheus->setInterval(evaluationMs);
    QVector<quint16> targets { server->port(), monitorPort };
    if (!QByteArray(PELUN_ALERTMANAGER).isEmpty()) {
        QVERIFY(startRoutedMonitor());
        targets << routedPort;
        alertmanager = std::make_unique<AlertmanagerProcess>(QStringLiteral(PELUN_ALERTMANAGER),
                                                             QStringLiteral(PELUN_EXAMPLES));
        // The receivers' port is free: their notifications are refused, which Alertmanager
        // only logs, and nothing else on this machine hears them.
        QVERIFY2(alertmanager->start(freePort()), qPrintable(alertmanager->output()));
        prometheus->sendAlerts(routedFiles->folder() + QStringLiteral("/pelun-rules.yml"),
                               alertmanager->port());
    }
    QVERIFY2(prometheus->start(targets), qPrintable(prometheus->output()));
    QVERIFY2(prometheus->waitForUp(), qPrintable(prometheus->output()));
}

bool PrometheusTest::startMonitor()
{
    files = std::make_unique<IniFile>(constantCounterDrivers, QStringLiteral("drivers.ini"));
    files->writeBeside(QStringLiteral("Pelun.key"), "metrics-key-0 metrics-key-1\n");
    sim = std::make_unique<SimProcess>(QStringLiteral(KOVRA_SIM_BINARY));
    if (!sim->start(
            { "--port", "0", "--keys", files->folder() + "/Pelun.key", "--config", files->path() }))
        return false;
    // Free now: the monitor serves its metrics there.
    monitorPort = freePort();
    if (monitorPort == 0)
        return false;
    config = std::make_unique<IniFile>(
        "[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(sim->port())
        + "\nKey File=" + files->folder().toUtf8()
        + "/Pelun\nMetrics Port=" + QByteArray::number(monitorPort) + "\n" + modules);
    monitor = std::make_unique<Monitor>(config->path());
    if (!monitor->window)
        qWarning("%s", qPrintable(monitor->problem));
    return monitor->window != nullptr;
}

// The monitor as its own process, headless, with the quicker rules beside its configuration.
// It has no alert levels: its only alerts are about itself and its channels.
bool PrometheusTest::startRoutedMonitor()
{
    routedFiles = std::make_unique<IniFile>(constantCounterDrivers, QStringLiteral("drivers.ini"));
    routedFiles->writeBeside(QStringLiteral("Pelun.key"), "routing-0 routing-1\n");
    routedFiles->writeBeside(QStringLiteral("pelun-rules.yml"), quickRules());
    routedSim = std::make_unique<SimProcess>(QStringLiteral(KOVRA_SIM_BINARY));
    if (!routedSim->start({ "--port", "0", "--keys", routedFiles->folder() + "/Pelun.key",
                            "--config", routedFiles->path() }))
        return false;
    routedPort = freePort();
    if (routedPort == 0)
        return false;
    routedFiles->writeBeside(
        QStringLiteral("Pelun.ini"),
        "[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(routedSim->port())
            + "\nKey File=" + routedFiles->folder().toUtf8() + "/Pelun\nMetrics Port="
            + QByteArray::number(routedPort)
            // Stale soon after the server's loss, as the quicker rules expect.
            + "\nStale After=500\n" + constantCounterModules);
    routedPelun = std::make_unique<QProcess>();
    routedPelun->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    routedPelun->start(QStringLiteral(PELUN_BINARY),
                       { QStringLiteral("--headless"), QStringLiteral("-c"),
                         routedFiles->folder() + QStringLiteral("/Pelun.ini") });
    return routedPelun->waitForStarted(5000);
}

std::optional<QVector<PromSample>> PrometheusTest::query(const QString &promql)
{
    return prometheus->query(onTarget(promql, server->port()));
}

QString PrometheusTest::monitorValueOf(const QString &promql)
{
    const std::optional<QVector<PromSample>> samples
        = prometheus->query(onTarget(promql, monitorPort));
    return samples && samples->size() == 1 ? samples->first().value : QString();
}

void PrometheusTest::valuesAsServed_data()
{
    QTest::addColumn<QString>("promql");
    QTest::addColumn<double>("value");
    QTest::newRow("a value") << "pelun_value{id=\"1\"}" << 4.25;
    QTest::newRow("a third, every digit") << "pelun_value{id=\"2\"}" << 1.0 / 3;
    QTest::newRow("near the smallest") << "pelun_value{id=\"3\"}" << 1e-300;
    QTest::newRow("a raw value") << "pelun_raw_value{id=\"2\"}" << 333.3333333333333;
    QTest::newRow("a raw value with an exponent") << "pelun_raw_value{id=\"3\"}" << 1e-297;
    QTest::newRow("a level") << "pelun_level{id=\"1\"}" << 2.0;
    QTest::newRow("an age") << "pelun_value_age_seconds{id=\"1\"}" << 0.5;
    QTest::newRow("a counter") << "pelun_values_total{id=\"1\"}" << 123456789.0;
    QTest::newRow("connected") << "pelun_connected" << 1.0;
    QTest::newRow("losses") << "pelun_connection_losses_total" << 3.0;
    QTest::newRow("build info") << "pelun_build_info{version=\"0.1\"}" << 1.0;
}

void PrometheusTest::valuesAsServed()
{
    QFETCH(QString, promql);
    QFETCH(double, value);
    const auto samples = query(promql);
    QVERIFY2(samples, qPrintable(prometheus->output()));
    QCOMPARE(samples->size(), 1);
    bool ok = false;
    const double stored = samples->first().value.toDouble(&ok);
    QVERIFY(ok);
    // Exactly, not within a tolerance.
    QVERIFY2(stored == value, qPrintable(samples->first().value));
    QCOMPARE(samples->first().labels.value(QStringLiteral("job")).toString(),
             QStringLiteral("pelun"));
}

void PrometheusTest::labelsAsServed()
{
    const auto samples = query(QStringLiteral("pelun_value{id=\"4\"}"));
    QVERIFY(samples);
    QCOMPARE(samples->size(), 1);
    const QJsonObject labels = samples->first().labels;
    QCOMPARE(labels.value(QStringLiteral("module")).toString(), snapshot.channels[3].module);
    QCOMPARE(labels.value(QStringLiteral("address")).toString(), QStringLiteral("Counter1.Ch4"));
}

void PrometheusTest::noValueBeforeTheFirst()
{
    const auto values = query(QStringLiteral("pelun_value{id=\"5\"}"));
    QVERIFY(values);
    QVERIFY(values->isEmpty());
    const auto levels = query(QStringLiteral("pelun_level{id=\"5\"}"));
    QVERIFY(levels);
    QCOMPARE(levels->size(), 1);
}

void PrometheusTest::valuesAsShown()
{
    // Prometheus scrapes every 250 ms: its newest sample is from after the first values.
    const auto shown = [this](int panel) {
        return monitor->session.channels().at(panel)->state()->displayValue();
    };
    QVERIFY(waitUntil(
        [&] {
            return monitorValueOf(QStringLiteral("pelun_value{module=\"Slow\"}")).toDouble()
                == shown(1)
                && shown(1) > 0.0;
        },
        20000));
    QCOMPARE(monitorValueOf(
                 QStringLiteral("pelun_value{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"}"))
                 .toDouble(),
             shown(0));
    QCOMPARE(monitorValueOf(QStringLiteral("pelun_level{module=\"Fast\"}")), QStringLiteral("2"));
    QCOMPARE(monitorValueOf(QStringLiteral("pelun_unacknowledged{module=\"Fast\"}")),
             QStringLiteral("1"));
    QCOMPARE(monitorValueOf(QStringLiteral("pelun_unacknowledged{module=\"Slow\"}")),
             QStringLiteral("0"));
    QCOMPARE(monitorValueOf(QStringLiteral("pelun_connected")), QStringLiteral("1"));
    QVERIFY(monitorValueOf(QStringLiteral("pelun_values_total{module=\"Slow\"}")).toDouble() >= 1);
}

// When the routed monitor's server dies, its one cause is one notification group, and the
// stale channels it causes are inhibited; when the monitor dies then, the one group is the
// monitor's. Only that monitor's groups count: the other targets have alerts of their own.
void PrometheusTest::serverLossIsOneNotification()
{
    if (!alertmanager)
        QSKIP("prometheus-alertmanager was not found (Debian package prometheus-alertmanager, "
              "scripts/setup prometheus)");
    const QString instance = routedInstance();
    const auto valueOf = [&](const QString &promql) {
        const auto samples = prometheus->query(promql, 1000);
        return samples && samples->size() == 1 ? samples->first().value : QString();
    };
    QVERIFY(waitUntil(
        [&] {
            return valueOf(onTarget(QStringLiteral("pelun_connected"), routedPort))
                == QLatin1String("1")
                && valueOf(QStringLiteral("sum(%1)").arg(
                       onTarget(QStringLiteral("pelun_stale"), routedPort)))
                == QLatin1String("0");
        },
        20000));
    const auto groups = alertmanager->groups();
    QVERIFY(groups);
    QCOMPARE(outageOf(*groups, instance).notifying, QStringList());

    routedSim->stop(SIGKILL);
    // The monitor goes on, disconnected, and its two channels go stale: one group notifies,
    // PelunDisconnected, and both stale channels are inhibited by it.
    const QStringList inhibited { QStringLiteral("PelunChannelStale Fast"),
                                  QStringLiteral("PelunChannelStale Slow") };
    Outage outage;
    const bool settled = waitUntil(
        [&] {
            if (const auto now = alertmanager->groups())
                outage = outageOf(*now, instance);
            return outage.inhibited == inhibited && !outage.notifying.isEmpty();
        },
        60000);
    QVERIFY2(settled,
             qPrintable(outage.notifying.join(QLatin1Char(',')) + QLatin1String(" / ")
                        + outage.inhibited.join(QLatin1Char(','))));
    QCOMPARE(outage.notifying, QStringList { QStringLiteral("PelunDisconnected ") + instance });
    QCOMPARE(routedPelun->state(), QProcess::Running);

    // Then the monitor dies too: the one group that notifies is PelunDown.
    ::kill(routedPelun->processId(), SIGKILL);
    QVERIFY(routedPelun->waitForFinished(10000));
    const QStringList down { QStringLiteral("PelunDown ") + instance };
    QVERIFY2(waitUntil(
                 [&] {
                     if (const auto now = alertmanager->groups())
                         outage = outageOf(*now, instance);
                     return outage.notifying == down;
                 },
                 60000),
             qPrintable(outage.notifying.join(QLatin1Char(','))));
}

void PrometheusTest::cleanupTestCase()
{
    prometheus.reset();
    alertmanager.reset();
    if (routedPelun) {
        routedPelun->kill();
        routedPelun->waitForFinished(5000);
    }
    routedSim.reset();
    monitor.reset();
    sim.reset();
}

QTEST_MAIN(PrometheusTest)
#include "tst_prometheus.moc"
