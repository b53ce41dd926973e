#include "LineClient.h"
#include "SimTestCase.h"
#include "device/DevicePresets.h"

#include <QtTest>

// Every counting preset the panel writes, read back by the simulated server: the panel's
// texts for a "MonitorCycle" go to kovra-sim's CT08 and 974 drivers, and the counting time
// the server takes from each is the one the cycle asks for.
class PresetRoundTripTest : public SimTestCase
{
    Q_OBJECT

private slots:
    void countingTime_data();
    void countingTime();
};

void PresetRoundTripTest::countingTime_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("seconds"); // as the server's output writes them

    // The cycles of the 974 table and of the CT08 examples. A CT08 counts the cycle itself;
    // a 974 counts its whole seconds rounded up to one significant digit (99 s gives "10,2"),
    // and a cycle under one second as one second.
    const struct
    {
        int monitorCycle;
        const char *timerSeconds;
        const char *countSeconds;
    } cycles[] = {
        { 500, "0.5", "1" },      { 1000, "1", "1" },     { 1500, "1.5", "1" },
        { 5000, "5", "5" },       { 10000, "10", "10" },  { 15000, "15", "20" },
        { 60000, "60", "60" },    { 99000, "99", "100" }, { 100000, "100", "100" },
        { 150000, "150", "200" },
    };
    for (const auto &cycle : cycles) {
        const QString timer = DevicePresets::timerPresetText(cycle.monitorCycle);
        QTest::addRow("CT08, %d ms: %s", cycle.monitorCycle, qPrintable(timer))
            << "Ct"
            << "SetTimerPreset" << timer << cycle.timerSeconds;
        const QString count = DevicePresets::countPresetText(cycle.monitorCycle);
        QTest::addRow("974, %d ms: %s", cycle.monitorCycle, qPrintable(count))
            << "Mca"
            << "SetCountPreset" << count << cycle.countSeconds;
    }
}

void PresetRoundTripTest::countingTime()
{
    QFETCH(QString, driver);
    QFETCH(QString, command);
    QFETCH(QString, preset);
    QFETCH(QString, seconds);

    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    const QByteArray to = "Pelun.1>" + driver.toUtf8() + ' ';
    client.send(to + command.toUtf8() + ' ' + preset.toUtf8());
    QVERIFY2(sim->waitForOutput(outputLine("\\* preset " + driver + ' '
                                           + QRegularExpression::escape(seconds) + " s"))
                 > 0,
             qPrintable(sim->output().join('\n')));
    // Taken without an error answer: the next line is the answer to the next request.
    client.send(to + "IsBusy");
    QCOMPARE(client.readLine(), driver.toUtf8() + ">Pelun.1 @IsBusy 0");
}

QTEST_GUILESS_MAIN(PresetRoundTripTest)
#include "tst_presetroundtrip.moc"
