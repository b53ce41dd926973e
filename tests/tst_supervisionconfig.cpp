/*
 * Feeds a small INI text per row to readSupervisionConfig() and compares the three millisecond
 * settings it returns with the row's numbers, each row having an IniFile of its own so that no key
 * carries over.
 */
#include "IniFile.h"
#include "config/SupervisionConfig.h"

#include <QtTest>

// The keys that set how much the window does on its own: their defaults (the settings
// reader only; nothing connects) and what a value that does not fit gives.
class SupervisionConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void SupervisionConfigTest::keys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("staleAfter");
    QTest::addColumn<int>("reconnectInterval");
    QTest::addColumn<int>("valueTimeout");
    QTest::newRow("empty file: three default cycles and a second, nothing else")
        << QByteArray() << 4000 << 0 << 0;
    // Three cycles of 15000 ms and a second: 3 × 15000 + 1000 = 46000. By the same sum the 4000 of
    // the empty file stands for a cycle of 1000 ms.
    QTest::newRow("stale default follows the cycle")
        << QByteArray("[General]\nMonitorCycle=15000\n") << 46000 << 0 << 0;
    QTest::newRow("all three set")
        << QByteArray("[General]\nStale After=2500\nReconnect Interval=2000\nValue Timeout=5000\n")
        << 2500 << 2000 << 5000;
    QTest::newRow("0 turns the age test off")
        << QByteArray("[General]\nStale After=0\n") << 0 << 0 << 0;
    QTest::newRow("negative and unreadable count as 0")
        << QByteArray("[General]\nStale After=-5\nReconnect Interval=soon\nValue Timeout=-1\n") << 0
        << 0 << 0;
    // 300001000 is what a cycle of 100000000 ms would give. Three times the cycle set here is
    // 6000000000, more than a 32-bit int holds.
    QTest::newRow("a cycle too long for the default stays within range")
        << QByteArray("[General]\nMonitorCycle=2000000000\n") << 300001000 << 0 << 0;
}

void SupervisionConfigTest::keys()
{
    QFETCH(QByteArray, ini);
    const IniFile file(ini);
    const SupervisionConfig config = readSupervisionConfig(*file.open());
    QTEST(config.staleAfterMs, "staleAfter");
    QTEST(config.reconnectIntervalMs, "reconnectInterval");
    QTEST(config.valueTimeoutMs, "valueTimeout");
}

QTEST_MAIN(SupervisionConfigTest)
#include "tst_supervisionconfig.moc"
