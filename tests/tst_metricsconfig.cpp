#include "IniFile.h"
#include "config/ConfigCheck.h"
#include "config/MetricsConfig.h"

#include <QtTest>

// The keys of the metrics for Prometheus: what the reader makes of them, and what --check
// finds in them.
class MetricsConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void reader_data();
    void reader();
    void findings_data();
    void findings();
};

void MetricsConfigTest::reader_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty file: off, loopback") << QByteArray() << 0 << "127.0.0.1";
    QTest::newRow("a port") << QByteArray("[General]\nMetrics Port=9464\n") << 9464 << "127.0.0.1";
    QTest::newRow("port and every address")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=0.0.0.0\n") << 9464
        << "0.0.0.0";
    QTest::newRow("IPv6") << QByteArray("[General]\nMetrics Port=1\nMetrics Address=::1\n") << 1
                          << "::1";
    QTest::newRow("the highest port")
        << QByteArray("[General]\nMetrics Port=65535\n") << 65535 << "127.0.0.1";
    QTest::newRow("a port out of range is off")
        << QByteArray("[General]\nMetrics Port=65536\n") << 0 << "127.0.0.1";
    // Cut to 16 bits, -1 would come out as 65535, so this row tells a range check from plain
    // narrowing; 65536 above would wrap to 0 either way.
    QTest::newRow("a negative port is off")
        << QByteArray("[General]\nMetrics Port=-1\n") << 0 << "127.0.0.1";
    QTest::newRow("a port that is no number is off")
        << QByteArray("[General]\nMetrics Port=http\n") << 0 << "127.0.0.1";
    QTest::newRow("a host name is no address: loopback")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=localhost\n") << 9464
        << "127.0.0.1";
    QTest::newRow("an empty address: loopback")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=\n") << 9464 << "127.0.0.1";
    QTest::newRow("the keys in a module's section are not read")
        << QByteArray("[General]\nModuleNames=M\n[M]\nMetrics Port=9464\n") << 0 << "127.0.0.1";
}

void MetricsConfigTest::reader()
{
    QFETCH(QByteArray, ini);
    const IniFile file(ini);
    const MetricsConfig config = readMetricsConfig(*file.open());
    // QTEST fetches the column as the type of its first argument; the column is int, so the port
    // has to be cast to int.
    QTEST(int(config.port), "port");
    QTEST(config.address.toString(), "address");
}

void MetricsConfigTest::findings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("both keys, sound")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=192.0.2.7\n") << QStringList();
    // The zone after the percent sign belongs to the address, so the checker must not report it.
    QTest::newRow("IPv6 with a scope")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=fe80::1%lo\n")
        << QStringList();
    QTest::newRow("a port out of range")
        << QByteArray("[General]\nMetrics Port=70000\n")
        << QStringList {
               "Pelun.ini: [General] Metrics Port: '70000' is not a port number (0 to 65535); "
               "reads as 0"
           };
    QTest::newRow("an address that is not an IP address")
        << QByteArray("[General]\nMetrics Port=9464\nMetrics Address=metrics.plant\n")
        << QStringList {
               "Pelun.ini: [General] Metrics Address: 'metrics.plant' is not an IP address; "
               "reads as 127.0.0.1"
           };
    // The address :: is valid in itself, so the only finding is that port 0 leaves it unused.
    QTest::newRow("an address without a port")
        << QByteArray("[General]\nMetrics Address=::\n")
        << QStringList { "Pelun.ini: [General] Metrics Address: has no effect, since Metrics "
                         "Port is 0; no metrics are served" };
    // One finding only: the port stays 0, but with no Metrics Address there is nothing to report
    // as having no effect.
    QTest::newRow("a slip of the key name")
        << QByteArray("[General]\nMetrics Prot=9464\n")
        << QStringList { "Pelun.ini: [General] Metrics Prot: unknown key; did you mean Metrics "
                         "Port?" };
}

void MetricsConfigTest::findings()
{
    QFETCH(QByteArray, ini);
    const IniFile file(ini);
    QStringList lines;
    for (const ConfigFinding &finding : checkConfiguration(*file.open()))
        lines.append(formatFinding(QStringLiteral("Pelun.ini"), finding));
    // Compares whole lists, so an extra finding or another order fails the row as well.
    QTEST(lines, "findings");
}

QTEST_GUILESS_MAIN(MetricsConfigTest)
#include "tst_metricsconfig.moc"
