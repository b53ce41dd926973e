/*
 * Feeds fixed inputs to the line splitter, the preset readers, the rate models and the driver file
 * reader, and compares the results with numbers worked out by hand. A slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row. The rate models are asked for
 * the counts between two moments, the area under the rate, not for the rate at one moment. The
 * driver file tests go from ini text to working rate objects, and on a fault they expect no
 * drivers and a message that starts with the file path.
 */
#include "IniFile.h"
#include "sim/DriverConfig.h"
#include "sim/LineSplitter.h"
#include "sim/PresetReading.h"
#include "sim/RateModel.h"

#include <QtTest>

#include <cmath>
#include <optional>

// Lets an optional number be a column of a test table, so a row can expect "no value" as well as a
// number.
Q_DECLARE_METATYPE(std::optional<double>)

// The simulated server's parts that decide numbers: line cutting, presets, count rates and
// the driver file.
class SimPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void lineSplitting_data();
    void lineSplitting();

    void timerPreset_data();
    void timerPreset();
    void countPreset_data();
    void countPreset();

    void constantRate();
    void rampRate_data();
    void rampRate();
    void sineRate_data();
    void sineRate();
    void randomWalkRepeatsWithItsSeed();
    void randomWalkStaysWithinBounds();

    void driverFile();
    void exampleDriverFile();
    void demoAlarmsNowAndThen();
    void driverFileFaults_data();
    void driverFileFaults();
};

void SimPartsTest::lineSplitting_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("overlong");

    // Exactly at the limit. The newline is not counted, so this line must still come through
    // whole.
    const QByteArray longest(LineSplitter::maxLineBytes, 'a');
    QTest::newRow("two lines in one chunk")
        << QByteArrayList { "a\nb\n" } << QByteArrayList { "a", "b" } << 0;
    QTest::newRow("a line over three chunks")
        << QByteArrayList { "ab", "cd", "e\nf" } << QByteArrayList { "abcde" } << 0;
    QTest::newRow("empty lines stay lines")
        << QByteArrayList { "\n\n" } << QByteArrayList { "", "" } << 0;
    QTest::newRow("the longest line")
        << QByteArrayList { longest + '\n' } << QByteArrayList { longest } << 0;
    // The extra b puts the first line one byte over. It is dropped as a whole and counted, and the
    // line after it must survive.
    QTest::newRow("one byte too long, then a line")
        << QByteArrayList { longest + "b\nnext\n" } << QByteArrayList { "next" } << 1;
    // The first two chunks make 3000 + 1001 = 4001 bytes, with no newline yet. The tail in the
    // third chunk still belongs to the dropped line and must not come out as a line of its own.
    QTest::newRow("too long only across chunks")
        << QByteArrayList { longest.left(3000), longest.left(1001), "tail\nnext\n" }
        << QByteArrayList { "next" } << 1;
    // Three full lengths without a newline between them are one line, so the count is 1 and not
    // one per chunk.
    QTest::newRow("a long run is counted once")
        << QByteArrayList { longest, longest, longest, "\n" } << QByteArrayList() << 1;
    QTest::newRow("two long lines")
        << QByteArrayList { longest + "x\n" + longest + "y\nz\n" } << QByteArrayList { "z" } << 2;
}

void SimPartsTest::lineSplitting()
{
    QFETCH(QByteArrayList, chunks);
    // One splitter takes all chunks of a row, since it has to carry an unfinished line, or the
    // state of dropping one, from one feed to the next.
    LineSplitter splitter;
    QByteArrayList lines;
    int overlong = 0;
    for (const QByteArray &chunk : chunks) {
        const LineSplitter::Pieces pieces = splitter.feed(chunk);
        for (const QByteArray &line : pieces.lines)
            lines.append(line);
        overlong += pieces.overlong;
    }
    QTEST(lines, "lines");
    QTEST(overlong, "overlong");
}

// The text is in microseconds and the result in seconds: 200000 becomes 0.2. Text that gives no
// usable time must give no value, not zero.
void SimPartsTest::timerPreset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("seconds");
    const std::optional<double> none;
    QTest::newRow("200000") << "200000" << std::optional<double>(0.2);
    QTest::newRow("1e+06 as the monitor writes 1 s") << "1e+06" << std::optional<double>(1.0);
    QTest::newRow("1.5e+06") << "1.5e+06" << std::optional<double>(1.5);
    QTest::newRow("not a number") << "abc" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("zero") << "0" << none;
    QTest::newRow("negative") << "-200000" << none;
    // 999 microseconds is just short of the smallest preset taken, one millisecond.
    QTest::newRow("below a millisecond") << "999" << none;
    QTest::newRow("infinite") << "inf" << none;
    QTest::newRow("not a number at all") << "nan" << none;
    QTest::newRow("beyond the longest") << "1e+13" << none;
}

void SimPartsTest::timerPreset()
{
    QFETCH(QString, text);
    QTEST(PresetReading::timerSeconds(text), "seconds");
}

// The text is a mantissa and an exponent that count tenths of a second: "2,1" is 2 * 10^1 * 0.1 =
// 2 s, and "10,2" is 10 * 10^2 * 0.1 = 100 s.
void SimPartsTest::countPreset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("seconds");
    const std::optional<double> none;
    QTest::newRow("2,1 is 2 s") << "2,1" << std::optional<double>(2.0);
    QTest::newRow("1,0 is 0.1 s") << "1,0" << std::optional<double>(0.1);
    QTest::newRow("1,1 is 1 s") << "1,1" << std::optional<double>(1.0);
    QTest::newRow("10,2 is 100 s") << "10,2" << std::optional<double>(100.0);
    QTest::newRow("2,3 is 200 s") << "2,3" << std::optional<double>(200.0);
    QTest::newRow("blanks around the parts") << " 2, 1 " << std::optional<double>(2.0);
    QTest::newRow("no exponent") << "5" << none;
    QTest::newRow("three parts") << "1,2,3" << none;
    QTest::newRow("mantissa zero") << "0,1" << none;
    QTest::newRow("negative mantissa") << "-2,1" << none;
    QTest::newRow("letters") << "a,b" << none;
    // 10^-400 is smaller than a double can hold and turns into zero, so the range has to be
    // checked on the result and not just on the mantissa.
    QTest::newRow("too short") << "1,-400" << none;
    QTest::newRow("too long") << "9,99" << none;
}

void SimPartsTest::countPreset()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, seconds);
    const std::optional<double> result = PresetReading::countSeconds(text);
    // Must come before the dereference below: a mismatch ends the test here, so *result is read
    // only when it holds a value.
    QCOMPARE(result.has_value(), seconds.has_value());
    if (seconds)
        QVERIFY2(std::abs(*result - *seconds) < 1e-12, qPrintable(QString::number(*result)));
}

void SimPartsTest::constantRate()
{
    ConstantRate rate(250.0);
    QCOMPARE(rate.countsBetween(10.0, 10.2), 50.0);
    // An empty span must give exactly 0, because the fuzzy comparison of doubles has no tolerance
    // around zero.
    QCOMPARE(rate.countsBetween(10.2, 10.2), 0.0);
}

// Expected counts are areas under the ramp. A whole period has the mean rate 300 over 4 s, so
// 1200; the last second runs from 400 to 500, so 450; across the drop back it is 450 + 150 = 600.
void SimPartsTest::rampRate_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("counts");
    // From 100 to 500 over 4 s: 100 + 100 t within each period.
    QTest::newRow("one whole period") << 0.0 << 4.0 << 1200.0;
    QTest::newRow("a whole period later on") << 40.0 << 44.0 << 1200.0;
    QTest::newRow("first second") << 0.0 << 1.0 << 150.0;
    QTest::newRow("last second") << 3.0 << 4.0 << 450.0;
    QTest::newRow("across the drop back") << 3.0 << 5.0 << 600.0;
    // 4001 s is 1000 whole periods and the first second of the next one, which adds 150. An error
    // made once per period would add up here.
    QTest::newRow("many periods and a part") << 0.0 << 4001.0 << 1200.0 * 1000 + 150.0;
}

void SimPartsTest::rampRate()
{
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(double, counts);
    RampRate rate(100.0, 500.0, 4.0);
    QVERIFY2(std::abs(rate.countsBetween(t0, t1) - counts) < 1e-6,
             qPrintable(QString::number(rate.countsBetween(t0, t1))));
}

// The rate is 500 + 300 sin(2 pi t / 8). Over a half wave the sine part adds amplitude * period /
// pi, about 763.9, to the 2000 counts of the mean; the falling half loses the same amount, so a
// whole period gives 4000.
void SimPartsTest::sineRate_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("counts");
    // Mean 500, amplitude 300, period 8 s.
    const double halfWave = 300.0 * 8.0 / M_PI;
    QTest::newRow("whole period") << 0.0 << 8.0 << 4000.0;
    QTest::newRow("rising half") << 0.0 << 4.0 << 2000.0 + halfWave;
    QTest::newRow("falling half") << 4.0 << 8.0 << 2000.0 - halfWave;
    // The peak is at a quarter period, t = 2. The 0.2 s around it hold 100 counts from the mean
    // and a little under 300 * 0.2 = 60 from the sine.
    QTest::newRow("around the peak is above the mean") << 1.9 << 2.1 << 100.0 + 59.938;
}

void SimPartsTest::sineRate()
{
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(double, counts);
    SineRate rate(500.0, 300.0, 8.0);
    // The tolerance is wider than for the ramp because the expected value around the peak is
    // rounded to three decimals.
    QVERIFY2(std::abs(rate.countsBetween(t0, t1) - counts) < 0.01,
             qPrintable(QString::number(rate.countsBetween(t0, t1), 'f', 4)));
}

// Two walks with the same settings and seed must agree on each span when asked in the same order,
// while another seed must lead elsewhere.
void SimPartsTest::randomWalkRepeatsWithItsSeed()
{
    const RandomWalkRate::Walk walk { 500.0, 100.0, 0.0, 1000.0, 0.5 };
    RandomWalkRate first(walk, 42);
    RandomWalkRate second(walk, 42);
    RandomWalkRate other(walk, 43);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        // Periods that do not line up with the walk's intervals.
        const double t0 = i * 0.3;
        const double counts = first.countsBetween(t0, t0 + 0.25);
        QCOMPARE(second.countsBetween(t0, t0 + 0.25), counts);
        // One difference in the whole run is enough. The first span cannot show any, as it lies in
        // the first interval, where each walk still holds its start of 500.
        differs = differs || other.countsBetween(t0, t0 + 0.25) != counts;
    }
    QVERIFY(differs);
}

// The step of 400 is four times the width of the range from 100 to 200, so the walk would soon
// leave the range if its steps were not confined.
void SimPartsTest::randomWalkStaysWithinBounds()
{
    RandomWalkRate rate({ 150.0, 400.0, 100.0, 200.0, 1.0 }, 7);
    // The first interval holds the start.
    QCOMPARE(rate.countsBetween(0.0, 0.5), 75.0);
    // Spans of one second match the walk's interval, so the counts equal the rate held in that
    // second and can be compared with the bounds directly.
    for (int second = 1; second < 500; ++second) {
        const double counts = rate.countsBetween(second, second + 1.0);
        QVERIFY2(counts >= 100.0 && counts <= 200.0, qPrintable(QString::number(counts)));
    }
}

// Reads a complete file with two drivers and all four models. The channel lists use a comma once
// and a blank once, since both must separate names, and drivers and channels must keep the order
// of the file.
void SimPartsTest::driverFile()
{
    const IniFile file("[Ct]\nType=CT08\nChannels=A, B\n"
                       "[Ct.A]\nModel=constant\nRate=1000\n"
                       "[Ct.B]\nModel=ramp\nFrom=0\nTo=10\nPeriod=2\n"
                       "[Mca]\nType=974\nChannels=C D\n"
                       "[Mca.C]\nModel=sine\nMean=5\nAmplitude=5\nPeriod=1\n"
                       "[Mca.D]\nModel=walk\nStart=3\nStep=1\nMin=0\nMax=9\n",
                       QStringLiteral("drivers.ini"));
    QString error;
    const std::vector<DriverDefinition> drivers = readDriverConfig(file.path(), 1, &error);
    // Checked first, so that a file that was refused shows the reader's own message instead of a
    // wrong number of drivers.
    QCOMPARE(error, QString());
    QCOMPARE(int(drivers.size()), 2);
    QCOMPARE(drivers[0].name, QStringLiteral("Ct"));
    QCOMPARE(drivers[0].type, DeviceType::CT08);
    QCOMPARE(int(drivers[0].channels.size()), 2);
    QCOMPARE(drivers[0].channels[0].name, QStringLiteral("A"));
    QCOMPARE(drivers[0].channels[0].rate->countsBetween(0.0, 0.1), 100.0);
    // The ramp from 0 to 10 has a mean of 5, which makes 10 counts over its period of 2 s.
    QCOMPARE(drivers[0].channels[1].rate->countsBetween(0.0, 2.0), 10.0);
    QCOMPARE(drivers[1].name, QStringLiteral("Mca"));
    QCOMPARE(drivers[1].type, DeviceType::Type974);
    QCOMPARE(drivers[1].channels[1].name, QStringLiteral("D"));
    // The walk's interval defaults to one second: the start holds for all of it.
    QCOMPARE(drivers[1].channels[1].rate->countsBetween(0.0, 1.0), 3.0);
}

void SimPartsTest::exampleDriverFile()
{
    QString error;
    const std::vector<DriverDefinition> drivers
        = readDriverConfig(QStringLiteral(PELUN_EXAMPLES "/kovra-sim.ini"), 1, &error);
    QCOMPARE(error, QString());
    QCOMPARE(int(drivers.size()), 2);
    QCOMPARE(drivers[0].type, DeviceType::CT08);
    QCOMPARE(int(drivers[0].channels.size()), 2);
    QCOMPARE(drivers[1].type, DeviceType::Type974);
    QCOMPARE(int(drivers[1].channels.size()), 1);
}

// Ten minutes of the demo's one-second counts on the demo monitor's scale (full scale 1000):
// one channel enters the demo's first alarm level (High, from 6) now and then, the others
// never; the demo is no alarm flood.
void SimPartsTest::demoAlarmsNowAndThen()
{
    QString error;
    const std::vector<DriverDefinition> drivers
        = readDriverConfig(QStringLiteral(PELUN_EXAMPLES "/kovra-sim.ini"), 1, &error);
    QCOMPARE(error, QString());
    // In units of 100 counts per second: the full scale of 1000 is 10 here, and the alarm begins
    // at 600 counts in one second.
    constexpr double alarmFrom = 6.0;
    constexpr int seconds = 600;
    QStringList alarming;
    for (const DriverDefinition &driver : drivers) {
        for (const ChannelDefinition &channel : driver.channels) {
            int entries = 0;
            int inAlarm = 0;
            bool was = false;
            for (int t = 0; t < seconds; ++t) {
                const bool is = channel.rate->countsBetween(t, t + 1) / 100.0 >= alarmFrom;
                // Counts only the change from quiet to alarm, so a long alarm is one entry, while
                // inAlarm adds up each second spent in it.
                entries += is && !was;
                inAlarm += is;
                was = is;
            }
            // Channels that never reach the level are left out of the list, and the limits below
            // apply only to those that do.
            if (entries == 0)
                continue;
            alarming << driver.name + QLatin1Char('.') + channel.name;
            QVERIFY2(entries >= 2 && entries <= 6, qPrintable(QString::number(entries)));
            // Less than 200 of the 600 seconds, so that the demo is quiet for most of the time.
            QVERIFY2(inAlarm < seconds / 3, qPrintable(QString::number(inAlarm)));
        }
    }
    // The exact list also proves that the other channels stayed below the level.
    QCOMPARE(alarming, QStringList { QStringLiteral("Counter1.Ch2") });
}

// Each row holds one ini text and the beginning of the message it must cause; the file path in
// front is added by the test.
void SimPartsTest::driverFileFaults_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("error");

    // A valid driver whose channel A has no section yet. Rows append a [D.A] section with one
    // thing wrong in it, and used alone it is the missing section itself.
    const QByteArray driver = "[D]\nType=CT08\nChannels=A\n";
    QTest::newRow("no driver") << QByteArray("; nothing\n") << "defines no driver";
    QTest::newRow("unknown type") << QByteArray("[D]\nType=ct08\nChannels=A\n[D.A]\nModel="
                                                "constant\nRate=1\n")
                                  << "[D] Type: must be CT08 or 974";
    QTest::newRow("no channels") << QByteArray("[D]\nType=974\n") << "[D] Channels: lists no";
    QTest::newRow("channel twice")
        << QByteArray("[D]\nType=974\nChannels=A, A\n[D.A]\nModel=constant\nRate=1\n")
        << "[D] Channels: 'A' is listed twice";
    QTest::newRow("channel section missing") << driver << "[D.A] is missing";
    QTest::newRow("section of no listed channel")
        << driver + "[D.A]\nModel=constant\nRate=1\n[D.B]\nModel=constant\nRate=1\n"
        << "[D.B] is not a listed channel";
    QTest::newRow("driver named System")
        << QByteArray("[System]\nType=CT08\nChannels=A\n") << "[System] is not a usable";
    QTest::newRow("unknown model") << driver + "[D.A]\nModel=square\n"
                                   << "[D.A] Model: must be";
    QTest::newRow("rate missing") << driver + "[D.A]\nModel=constant\n"
                                  << "[D.A] Rate: must be a number";
    QTest::newRow("rate negative") << driver + "[D.A]\nModel=constant\nRate=-1\n"
                                   << "[D.A] Rate: must be a number of 0 or more";
    // A decimal comma is refused rather than read as 1 or as 1.5.
    QTest::newRow("rate with a comma") << driver + "[D.A]\nModel=constant\nRate=1,5\n"
                                       << "[D.A] Rate: must be a number";
    QTest::newRow("ramp without period") << driver + "[D.A]\nModel=ramp\nFrom=0\nTo=5\nPeriod=0\n"
                                         << "[D.A] Period: must be above 0";
    // With mean 5 and amplitude 6 the rate would fall to -1. An amplitude equal to the mean is
    // allowed, as driverFile shows with 5 and 5.
    QTest::newRow("sine below zero")
        << driver + "[D.A]\nModel=sine\nMean=5\nAmplitude=6\nPeriod=1\n"
        << "[D.A] Amplitude: must not exceed Mean";
    QTest::newRow("walk starting outside")
        << driver + "[D.A]\nModel=walk\nStart=20\nStep=1\nMin=0\nMax=10\n"
        << "[D.A] Start: must lie within Min and Max";
    // Start is missing and Step is no number; only the complaint about Start may be told.
    QTest::newRow("first fault is the one told")
        << driver + "[D.A]\nModel=walk\nStep=x\nMin=0\nMax=10\n"
        << "[D.A] Start: ";
}

void SimPartsTest::driverFileFaults()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, error);
    const IniFile file(ini, QStringLiteral("drivers.ini"));
    QString told;
    // One fault anywhere gives no drivers at all, not the ones read up to that point.
    QVERIFY(readDriverConfig(file.path(), 1, &told).empty());
    QVERIFY2(told.startsWith(file.path() + ": " + error), qPrintable(told));
}

// Runs without an application object, so nothing tested here may depend on an event loop.
QTEST_APPLESS_MAIN(SimPartsTest)
#include "tst_simparts.moc"
