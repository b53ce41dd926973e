/*
 * Follows values from a simulated server through the monitor to a Prometheus process, and compares
 * what a query returns with what the channel displays. initTestCase builds the chain from its
 * source, since the monitor's configuration needs the simulator's port and Prometheus needs the
 * monitor's. The test then polls until both sides agree on one channel, and checks the other
 * series once each. The parts live in members that the slots share.
 */
#include "ConstantCounter.h"
#include "IniFile.h"
#include "LoopbackHttp.h"
#include "Monitor.h"
#include "PrometheusProcess.h"
#include "SimProcess.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "loopback/BoundedWait.h"

#include <QtTest>

#include <memory>

namespace {

// Two channels at constant rates, whose values hold still between scrapes.
const QByteArray modules = constantCounterModules
    + "[Levels]\nLevelNames=Normal, High\n"
      "[Normal]\nLevel=1\nRange=0, 5\n"
      "[High]\nLevel=2\nRange=5, 10\nBrink=1\nCycle=500\n";

} // namespace

// The monitor against the simulated server, scraped by a real Prometheus: what Prometheus
// stores of each channel is what its panel shows.
class MetricsRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesAsShown();
    void cleanupTestCase();

private:
    QString valueOf(const QString &promql);

    std::unique_ptr<IniFile> files;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<IniFile> config;
    std::unique_ptr<Monitor> monitor;
    std::unique_ptr<PrometheusProcess> prometheus;
};

void MetricsRoundTripTest::initTestCase()
{
    // Comes before anything is started: a skip here skips the whole test case, and cleanupTestCase
    // then resets null pointers, which does nothing.
    if (QByteArray(PELUN_PROMETHEUS).isEmpty())
        QSKIP("prometheus was not found (Debian package prometheus, scripts/setup prometheus)");
    files = std::make_unique<IniFile>(constantCounterDrivers, QStringLiteral("drivers.ini"));
    files->writeBeside(QStringLiteral("Pelun.key"), "metrics-key-0 metrics-key-1\n");
    sim = std::make_unique<SimProcess>(QStringLiteral(KOVRA_SIM_BINARY));
    // Port 0 lets the system choose; sim->port() supplies the real number for the monitor's
    // configuration below.
    QVERIFY(sim->start(
        { "--port", "0", "--keys", files->folder() + "/Pelun.key", "--config", files->path() }));
    // Free now: the monitor serves its metrics there.
    const quint16 metricsPort = freePort();
    QVERIFY(metricsPort != 0);
    // The monitor's Key File goes without the .key suffix that the simulator's --keys path has.
    config = std::make_unique<IniFile>(
        "[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(sim->port())
        + "\nKey File=" + files->folder().toUtf8()
        + "/Pelun\nMetrics Port=" + QByteArray::number(metricsPort) + "\n" + modules);
    monitor = std::make_unique<Monitor>(config->path());
    QVERIFY2(monitor->window, qPrintable(monitor->problem));
    prometheus = std::make_unique<PrometheusProcess>(QStringLiteral(PELUN_PROMETHEUS));
    prometheus->setInterval(250);
    QVERIFY2(prometheus->start(metricsPort), qPrintable(prometheus->output()));
    QVERIFY2(prometheus->waitForUp(), qPrintable(prometheus->output()));
}

QString MetricsRoundTripTest::valueOf(const QString &promql)
{
    const std::optional<QVector<PromSample>> samples = prometheus->query(promql);
    return samples && samples->size() == 1 ? samples->first().value : QString();
}

void MetricsRoundTripTest::valuesAsShown()
{
    // Prometheus scrapes every 250 ms: its newest sample is from after the first values.
    const auto shown = [this](int panel) {
        return monitor->session.channels().at(panel)->state()->displayValue();
    };
    QVERIFY(waitUntil(
        [&] {
            // Without the test for more than 0, a query with no sample yet, read as 0, would match
            // a channel still showing 0.
            return valueOf(QStringLiteral("pelun_value{module=\"Slow\"}")).toDouble() == shown(1)
                && shown(1) > 0.0;
        },
        20000));
    QCOMPARE(
        valueOf(QStringLiteral("pelun_value{module=\"Fast\",id=\"1\",address=\"Counter1.Ch1\"}"))
            .toDouble(),
        shown(0));
    // The metric carries the Level number of the [High] section, not its name.
    QCOMPARE(valueOf(QStringLiteral("pelun_level{module=\"Fast\"}")), QStringLiteral("2"));
    QCOMPARE(valueOf(QStringLiteral("pelun_unacknowledged{module=\"Fast\"}")), QStringLiteral("1"));
    QCOMPARE(valueOf(QStringLiteral("pelun_unacknowledged{module=\"Slow\"}")), QStringLiteral("0"));
    QCOMPARE(valueOf(QStringLiteral("pelun_connected")), QStringLiteral("1"));
    // The count grows with time, so only a lower bound can be checked.
    QVERIFY(valueOf(QStringLiteral("pelun_values_total{module=\"Slow\"}")).toDouble() >= 1);
}

void MetricsRoundTripTest::cleanupTestCase()
{
    // Each part ends before the one it reads from: first the scraper, then the monitor, then the
    // simulator.
    prometheus.reset();
    monitor.reset();
    sim.reset();
}

// The monitor has a window, so this test needs a GUI application object, which the guiless main
// does not create.
QTEST_MAIN(MetricsRoundTripTest)
#include "tst_metricsroundtrip.moc"
