/*
 * Talks to a running simulator process over a socket and checks what its Ct and Mca drivers send
 * back. Each test logs in under a node name, sends lines of the form "sender>receiver command" and
 * reads the replies in order of arrival. That order carries the checks: a preset or reset that is
 * accepted brings no answer, so an unexpected line is read in place of the expected one and fails
 * the comparison. Most tests share the server behind sim; those needing another pace start their
 * own.
 */
#include "LineClient.h"
#include "SimTestCase.h"

#include <QElapsedTimer>
#include <QtTest>

// The simulated server's counter drivers as a client meets them: counts, presets, resets and
// the commands each device type refuses.
class SimDriversTest : public SimTestCase
{
    Q_OBJECT

private slots:
    void countsFollowTheRate_data();
    void countsFollowTheRate();
    void unpacedCountEndsAtOnce();
    void resetEndsTheCount();
    void counterResetClearsTheCounts();
    void refusedCommands_data();
    void refusedCommands();
    void takenCommandsAreNotAnswered_data();
    void takenCommandsAreNotAnswered();
};

// Expected counts are rate times preset. Channel A gains 1000 a second, B 250 and C 500, so 200000
// us gives A 200 and B 50.
void SimDriversTest::countsFollowTheRate_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QByteArrayList>("setUp");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("presetMs");
    // The server's --speed: the presets of a second and more run ten times faster, their
    // counts still those of the whole preset; the short ones at the device's own pace.
    QTest::addColumn<int>("speed");

    QTest::newRow("CT08, 200000 us")
        << "Ct" << QByteArrayList { "Reset", "SetTimerPreset 200000" } << QByteArray("CountStart")
        << QStringList { "A", "B" } << QList<int> { 200, 50 } << 200 << 1;
    QTest::newRow("CT08, preset 1e+06 us")
        << "Ct" << QByteArrayList { "SetTimerPreset 1e+06" } << QByteArray("CountStart")
        << QStringList { "A" } << QList<int> { 1000 } << 1000 << 10;
    // The empty list sends no preset. Speed 10 gives the row a fresh server, so no preset from an
    // earlier row can hide the default of 1 s, in which B reaches 250.
    QTest::newRow("CT08, no preset given: 1 s")
        << "Ct" << QByteArrayList {} << QByteArray("CountStart") << QStringList { "B" }
        << QList<int> { 250 } << 1000 << 10;
    // The preset is a mantissa and a power of ten in tenths of a second: 1 x 10^0 x 0.1 s = 0.1 s,
    // in which C counts 500 x 0.1 = 50.
    QTest::newRow("974, 1,0 is 0.1 s")
        << "Mca" << QByteArrayList { "Reset", "SetMode 0", "SetCountPreset 1,0" }
        << QByteArray("Run") << QStringList { "C" } << QList<int> { 50 } << 100 << 1;
    // 2 x 10^1 x 0.1 s = 2 s, so C reaches 1000, in about 200 ms of real time.
    QTest::newRow("974, 2,1 is 2 s")
        << "Mca" << QByteArrayList { "SetMode 0", "SetCountPreset 2,1" } << QByteArray("Run")
        << QStringList { "C" } << QList<int> { 1000 } << 2000 << 10;
}

void SimDriversTest::countsFollowTheRate()
{
    QFETCH(QString, driver);
    QFETCH(QByteArrayList, setUp);
    QFETCH(QByteArray, start);
    QFETCH(QStringList, channels);
    QFETCH(QList<int>, counts);
    QFETCH(int, presetMs);
    QFETCH(int, speed);

    // Constructed for every row but started only when speed is not 1, so the login below must
    // choose its port by the same condition.
    SimProcess faster(program());
    if (speed != 1)
        QVERIFY(faster.start({ "--port", "0", "--keys", keyPath, "--config", files.path(),
                               "--speed", QString::number(speed) }));
    LineClient client;
    QVERIFY(client.login(speed != 1 ? faster.port() : sim->port(), "Pelun", keys));
    const QByteArray to = "Pelun.1>" + driver.toUtf8() + ' ';
    // Sent before the start, because the test waits for _ChangedIsBusy events. These go to the
    // node Pelun, while answers go to the exact sender, such as Pelun.2.
    client.send("Pelun.1>System flgon " + driver.toUtf8());
    for (const QByteArray &command : setUp)
        client.send(to + command);
    // Started before the start command, so that the time measured covers the whole count.
    QElapsedTimer counting;
    counting.start();
    client.send(to + start);
    // This must be the first line received after the set-up, so a refused preset would show up
    // here as an Er: answer.
    QCOMPARE(client.readLine(), driver.toUtf8() + ">Pelun _ChangedIsBusy 1");
    // The wait allows the whole preset plus 5 s, even for rows that run faster. The check below
    // sets the lower bound: for 2000 ms at speed 10 it is 2000 / 10 - 5 = 195 ms.
    QCOMPARE(client.readLine(presetMs + 5000), driver.toUtf8() + ">Pelun _ChangedIsBusy 0");
    // Only a lower bound: the device must not report idle before its preset ran out.
    QVERIFY2(counting.elapsed() >= presetMs / speed - 5,
             qPrintable(QString::number(counting.elapsed())));

    for (int i = 0; i < channels.size(); ++i) {
        const QByteArray channel = driver.toUtf8() + '.' + channels.at(i).toUtf8();
        client.send("Pelun.2>" + channel + " GetValue");
        const QByteArray answer = client.readLine();
        const QByteArray prefix = channel + ">Pelun.2 @GetValue ";
        QVERIFY2(answer.startsWith(prefix), answer.constData());
        bool isNumber = false;
        // The whole rest of the line must be a number. Without isNumber, an unreadable value would
        // come back as 0 and be reported as a wrong count.
        const qlonglong value = answer.mid(prefix.size()).toLongLong(&isNumber);
        QVERIFY2(isNumber, answer.constData());
        QVERIFY2(qAbs(value - counts.at(i)) <= 1, answer.constData());
    }
}

// Without pacing the count must still yield the value of the full preset: 6e+07 us is 60 s, and 60
// x 1000 gives the 60000 expected in A.
void SimDriversTest::unpacedCountEndsAtOnce()
{
    SimProcess unpaced(program());
    QVERIFY(
        unpaced.start({ "--port", "0", "--keys", keyPath, "--config", files.path(), "--no-pace" }));
    LineClient client;
    QVERIFY(client.login(unpaced.port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Ct");
    // A count of a minute that must end well before the minute is out.
    client.send("Pelun.1>Ct SetTimerPreset 6e+07");
    QElapsedTimer counting;
    counting.start();
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    QVERIFY2(counting.elapsed() < 5000, qPrintable(QString::number(counting.elapsed())));
    client.send("Pelun.1>Ct.A GetValue");
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 60000");
}

// A first count runs to its end and leaves 200 in A, so the final 0 cannot come from a channel
// that never counted. Reset must also bring the idle event, long before the minute is out.
void SimDriversTest::resetEndsTheCount()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Ct");
    client.send("Pelun.1>Ct SetTimerPreset 200000");
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    client.send("Pelun.1>Ct.A GetValue");
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 200");

    // A count of a minute, ended at once.
    client.send("Pelun.1>Ct SetTimerPreset 6e+07");
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    client.send("Pelun.1>Ct Reset");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    client.send("Pelun.1>Ct.A GetValue");
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 0");
    client.send("Pelun.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>Pelun.1 @IsBusy 0");
}

void SimDriversTest::counterResetClearsTheCounts()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Mca");
    client.send("Pelun.1>Mca SetCountPreset 1,0");
    client.send("Pelun.1>Mca Run");
    QCOMPARE(client.readLine(), "Mca>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Mca>Pelun _ChangedIsBusy 0");
    // The value stays until cleared, however often it is read.
    for (int i = 0; i < 2; ++i) {
        client.send("Pelun.1>Mca.C GetValue");
        QCOMPARE(client.readLine(), "Mca.C>Pelun.1 @GetValue 50");
    }
    client.send("Pelun.1>Mca CounterReset");
    // CounterReset is not answered, so the next line received belongs to this read.
    client.send("Pelun.1>Mca.C GetValue");
    QCOMPARE(client.readLine(), "Mca.C>Pelun.1 @GetValue 0");
}

// The answer column is only the start of the expected line. Rows ending in "Er:" fix the address,
// the command and the refusal, but leave the wording open.
void SimDriversTest::refusedCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");

    // Converts the literals because a bare one streamed into a row becomes a QString, which does
    // not match the QByteArray columns.
    const auto row = [](const char *name, const char *line, const char *answer) {
        QTest::newRow(name) << QByteArray(line) << QByteArray(answer);
    };
    row("974 start on a CT08", "T.1>Ct Run", "Ct>T.1 @Run Er: Not a CT08 command");
    row("974 preset on a CT08", "T.1>Ct SetCountPreset 1,0",
        "Ct>T.1 @SetCountPreset Er: Not a CT08 command");
    row("974 mode on a CT08", "T.1>Ct SetMode 0", "Ct>T.1 @SetMode Er: Not a CT08 command");
    row("CT08 start on a 974", "T.1>Mca CountStart", "Mca>T.1 @CountStart Er: Not a 974 command");
    row("CT08 preset on a 974", "T.1>Mca SetTimerPreset 200000",
        "Mca>T.1 @SetTimerPreset Er: Not a 974 command");
    row("unknown command", "T.1>Ct Frobnicate 3", "Ct>T.1 @Frobnicate Er: Unknown command");
    row("timer preset not a number", "T.1>Ct SetTimerPreset abc", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset negative", "T.1>Ct SetTimerPreset -5", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset zero", "T.1>Ct SetTimerPreset 0", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset missing", "T.1>Ct SetTimerPreset", "Ct>T.1 @SetTimerPreset Er:");
    // This parses as a valid number, so the range has to be checked apart from the syntax.
    row("timer preset beyond any timer", "T.1>Ct SetTimerPreset 1e+300",
        "Ct>T.1 @SetTimerPreset Er:");
    row("count preset without exponent", "T.1>Mca SetCountPreset 5", "Mca>T.1 @SetCountPreset Er:");
    row("count preset of zero", "T.1>Mca SetCountPreset 0,1", "Mca>T.1 @SetCountPreset Er:");
    row("count preset not numbers", "T.1>Mca SetCountPreset a,b", "Mca>T.1 @SetCountPreset Er:");
    row("count preset too large", "T.1>Mca SetCountPreset 9,99", "Mca>T.1 @SetCountPreset Er:");
    row("mode not a number", "T.1>Mca SetMode x", "Mca>T.1 @SetMode Er: Mode must be a number");
    row("unknown channel", "T.1>Ct.Z GetValue", "Ct.Z>T.1 @GetValue Er: Unknown channel Z");
    row("channel of the other driver", "T.1>Ct.C GetValue",
        "Ct.C>T.1 @GetValue Er: Unknown channel C");
    // Reset is known at Ct but not at Ct.A, and the next row shows the reverse for GetValue:
    // driver and channel addresses take different commands.
    row("device command at a channel", "T.1>Ct.A Reset", "Ct.A>T.1 @Reset Er: Unknown command");
    row("value at the driver's address", "T.1>Ct GetValue", "Ct>T.1 @GetValue Er:");
    row("unknown command to System", "T.1>System Hello", "System>T.1 @Hello Er: Unknown command");
    row("flgon without a node", "T.1>System flgon", "System>T.1 @flgon Er:");
}

// The answer to IsBusy must directly follow the refusal, so a second answer or a busy event caused
// by the refused line would fail the test too.
void SimDriversTest::refusedCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.send(line);
    const QByteArray received = client.readLine();
    QVERIFY2(received.startsWith(answer), received.constData());
    // A refused command leaves the device idle.
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

void SimDriversTest::takenCommandsAreNotAnswered_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("flgon") << QByteArray("T.1>System flgon Ct");
    QTest::newRow("level alert") << QByteArray("T>System _LevelAlert 3 2 7.5");
    QTest::newRow("reset") << QByteArray("T.1>Ct Reset");
    QTest::newRow("counter reset") << QByteArray("T.1>Mca CounterReset");
    QTest::newRow("timer preset") << QByteArray("T.1>Ct SetTimerPreset 1.5e+06");
    QTest::newRow("mode") << QByteArray("T.1>Mca SetMode 0");
    // 10 x 10^2 x 0.1 s = 100 s; the mantissa may have two digits.
    QTest::newRow("count preset") << QByteArray("T.1>Mca SetCountPreset 10,2");
    // Answering an answer or an event could start an endless exchange.
    QTest::newRow("answer to a driver") << QByteArray("T.1>Ct @IsBusy 1");
    QTest::newRow("event to a driver") << QByteArray("T.1>Ct _ChangedValue 5");
    QTest::newRow("the monitor's error answer") << QByteArray("T.1>Ct @Foo Er: Undefined Command");
}

// Silence cannot be read, so IsBusy follows as a marker. If its answer is the first line to
// arrive, the line sent before it was not answered.
void SimDriversTest::takenCommandsAreNotAnswered()
{
    QFETCH(QByteArray, line);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.send(line);
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

// Sockets and child processes need the QCoreApplication that this macro creates; no GUI is
// involved.
QTEST_GUILESS_MAIN(SimDriversTest)
#include "tst_simdrivers.moc"
