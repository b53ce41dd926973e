/*
 * Puts a fixed snapshot behind a metrics server on the loopback interface, lets a Prometheus
 * process scrape it, and compares the answers to PromQL queries with what the snapshot holds. Qt
 * Test runs initTestCase first, which fills the snapshot, starts the server and then the process,
 * and waits until the target is up. The test functions share that one setup and only query it, so
 * their order does not matter.
 */
#include "PrometheusProcess.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsSource.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

ChannelMetrics channel(const QString &module, const QString &id, double value,
                       const QString &rawText)
{
    ChannelMetrics c;
    c.module = module;
    c.id = id;
    c.address = QStringLiteral("Counter1.Ch") + id;
    // An empty raw text makes a channel without a value, whatever number is passed: "Waiting"
    // passes 0, and that 0 must not turn up as a sample.
    c.hasValue = !rawText.isEmpty();
    c.value = value;
    c.rawText = rawText;
    c.level = 2;
    c.ageSeconds = 0.5;
    // The first counter is read back as pelun_values_total. Its nine digits would not survive a
    // format with six significant digits, which gives 1.23457e+08.
    c.counters = { 123456789, 7, 1 };
    return c;
}

} // namespace

// A real Prometheus scraping the metrics server: what it stores is what was served, to the
// last bit of each number and the last character of each label.
class PrometheusScrapeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesAsServed_data();
    void valuesAsServed();
    void labelsAsServed();
    void noValueBeforeTheFirst();
    void cleanupTestCase();

private:
    std::optional<QVector<PromSample>> query(const QString &promql);

    // Members are destroyed in reverse order: the process object goes before the server it
    // scrapes, and the server before the snapshot it was built from.
    MetricsSnapshot snapshot;
    std::unique_ptr<MetricsServer> server;
    std::unique_ptr<PrometheusProcess> prometheus;
};

void PrometheusScrapeTest::initTestCase()
{
    if (QByteArray(PELUN_PROMETHEUS).isEmpty())
        QSKIP("prometheus was not found (Debian package prometheus, scripts/setup prometheus)");
    snapshot.processMetrics = { true, 3, QStringLiteral("0.1") };
    // The queries select by id and expect one sample, so ids must stay unique; labelsAsServed also
    // relies on the fourth place in the list. That channel's name holds a quote, a backslash and a
    // line feed, which the text format has to escape, and a letter outside ASCII.
    snapshot.channels
        = { channel(QStringLiteral("Ramp"), QStringLiteral("1"), 4.25, QStringLiteral("425")),
            channel(QStringLiteral("Third"), QStringLiteral("2"), 1.0 / 3,
                    QStringLiteral("333.3333333333333")),
            channel(QStringLiteral("Tiny"), QStringLiteral("3"), 1e-300, QStringLiteral("1e-297")),
            channel(QString::fromUtf8("Zähler \"A\"\\\nzwei"), QStringLiteral("4"), 0.1,
                    QStringLiteral("10")),
            channel(QStringLiteral("Waiting"), QStringLiteral("5"), 0, QString()) };
    server = std::make_unique<MetricsServer>(snapshot);
    // Port 0 lets the system pick a free port, so the port is known only after listening.
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    prometheus = std::make_unique<PrometheusProcess>(QStringLiteral(PELUN_PROMETHEUS));
    prometheus->setInterval(250);
    QVERIFY2(prometheus->start(server->port()), qPrintable(prometheus->output()));
    QVERIFY2(prometheus->waitForUp(), qPrintable(prometheus->output()));
}

std::optional<QVector<PromSample>> PrometheusScrapeTest::query(const QString &promql)
{
    return prometheus->query(promql);
}

void PrometheusScrapeTest::valuesAsServed_data()
{
    QTest::addColumn<QString>("promql");
    QTest::addColumn<double>("value");
    QTest::newRow("a value") << "pelun_value{id=\"1\"}" << 4.25;
    QTest::newRow("a third, every digit") << "pelun_value{id=\"2\"}" << 1.0 / 3;
    QTest::newRow("near the smallest") << "pelun_value{id=\"3\"}" << 1e-300;
    // The literal repeats the digits of the channel's raw text, so both parse to the same double.
    QTest::newRow("a raw value") << "pelun_raw_value{id=\"2\"}" << 333.3333333333333;
    QTest::newRow("a raw value with an exponent") << "pelun_raw_value{id=\"3\"}" << 1e-297;
    QTest::newRow("a level") << "pelun_level{id=\"1\"}" << 2.0;
    QTest::newRow("an age") << "pelun_value_age_seconds{id=\"1\"}" << 0.5;
    QTest::newRow("a counter") << "pelun_values_total{id=\"1\"}" << 123456789.0;
    QTest::newRow("connected") << "pelun_connected" << 1.0;
    QTest::newRow("losses") << "pelun_connection_losses_total" << 3.0;
    QTest::newRow("build info") << "pelun_build_info{version=\"0.1\"}" << 1.0;
}

void PrometheusScrapeTest::valuesAsServed()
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
    // The snapshot has no job label: Prometheus adds it from its scrape configuration.
    QCOMPARE(samples->first().labels.value(QStringLiteral("job")).toString(),
             QStringLiteral("pelun"));
}

void PrometheusScrapeTest::labelsAsServed()
{
    const auto samples = query(QStringLiteral("pelun_value{id=\"4\"}"));
    QVERIFY(samples);
    QCOMPARE(samples->size(), 1);
    const QJsonObject labels = samples->first().labels;
    QCOMPARE(labels.value(QStringLiteral("module")).toString(), snapshot.channels[3].module);
    QCOMPARE(labels.value(QStringLiteral("address")).toString(), QStringLiteral("Counter1.Ch4"));
}

void PrometheusScrapeTest::noValueBeforeTheFirst()
{
    const auto values = query(QStringLiteral("pelun_value{id=\"5\"}"));
    QVERIFY(values);
    QVERIFY(values->isEmpty());
    // The level is there although the value is not, which shows that the channel was scraped and
    // the empty answer above does not come from asking too early.
    const auto levels = query(QStringLiteral("pelun_level{id=\"5\"}"));
    QVERIFY(levels);
    QCOMPARE(levels->size(), 1);
}

void PrometheusScrapeTest::cleanupTestCase()
{
    // Cleanup also runs after a skipped or failed initTestCase, when the pointer may still be
    // null.
    if (prometheus)
        prometheus->stop();
}

QTEST_GUILESS_MAIN(PrometheusScrapeTest)
#include "tst_prometheusscrape.moc"
