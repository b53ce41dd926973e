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

#include <QJsonObject>
#include <QtTest>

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

} // namespace

// A real Prometheus, started once, scraping two targets: a metrics server serving fixed
// figures, where what it stores is what was served, to the last bit of each number and the
// last character of each label; and the monitor against the simulated server, where what it
// stores of each channel is what the panel shows.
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
    void cleanupTestCase();

private:
    // Of the fixed figures.
    std::optional<QVector<PromSample>> query(const QString &promql);
    // Of the monitor: the one sample's value, or empty.
    QString monitorValueOf(const QString &promql);
    bool startMonitor();

    MetricsSnapshot snapshot;
    std::unique_ptr<MetricsServer> server;
    std::unique_ptr<IniFile> files;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<IniFile> config;
    std::unique_ptr<Monitor> monitor;
    quint16 monitorPort = 0;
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
    prometheus->setInterval(250);
    QVERIFY2(prometheus->start({ server->port(), monitorPort }), qPrintable(prometheus->output()));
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

void PrometheusTest::cleanupTestCase()
{
    prometheus.reset();
    monitor.reset();
    sim.reset();
}

QTEST_MAIN(PrometheusTest)
#include "tst_prometheus.moc"
