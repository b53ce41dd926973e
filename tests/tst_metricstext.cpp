/*
 * Checks the Prometheus text that MetricsText::write makes of a MetricsSnapshot. Small helpers
 * build a snapshot from one channel, render it through textOf and pick out sample lines, so that
 * most tests compare just the families they are about. One test compares a complete text byte for
 * byte, another feeds random doubles straight to PromText::appendNumber, and the last pipes a text
 * into promtool. The tests share no changing state, so their order does not matter.
 */
#include "metrics/MetricsSource.h"
#include "metrics/MetricsText.h"
#include "metrics/PromText.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

// QTest::addColumn and QFETCH need both structs known to Qt's meta-type system. The macro
// specialises a template in the global namespace, so it has to stand outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(ChannelMetrics)
Q_DECLARE_METATYPE(MetricsSnapshot)

namespace {

// The writer fills an array the caller hands in. Starting from a fresh one makes the result the
// text of this snapshot alone.
QByteArray textOf(const MetricsSnapshot &snapshot)
{
    QByteArray text;
    MetricsText::write(snapshot, text);
    return text;
}

// The sample lines of the text whose metric name is `name`, in order.
QByteArrayList samplesOf(const QByteArray &text, const QByteArray &name)
{
    QByteArrayList samples;
    for (const QByteArray &line : text.split('\n')) {
        // The character after the name has to be a brace or a blank. Without that check
        // "pelun_value" would also pick up "pelun_value_age_seconds" and "pelun_values_total".
        // HELP and TYPE lines start with '#', so they do not match either.
        if (line.startsWith(name + '{') || line.startsWith(name + ' '))
            samples.append(line);
    }
    return samples;
}

// Every sample line of the channel families, in order.
QByteArrayList channelSamplesOf(const QByteArray &text)
{
    QByteArrayList samples;
    for (const QByteArray &line : text.split('\n')) {
        // The label module comes first in the channel families, while the process families open
        // their labels with version or priority, or have none. This one test therefore tells the
        // two kinds apart.
        if (line.contains("{module="))
            samples.append(line);
    }
    return samples;
}

// The process facts keep their defaults. Tests using this helper therefore have to pick their
// lines by name or by label instead of comparing the whole text.
MetricsSnapshot oneChannel(const ChannelMetrics &channel)
{
    MetricsSnapshot snapshot;
    snapshot.channels.append(channel);
    return snapshot;
}

// Leaves hasValue at its default, and the tests count on that meaning "no value yet": such a
// channel gets no pelun_value, pelun_raw_value or pelun_value_age_seconds line.
ChannelMetrics channelNamed(const QString &module, const QString &id, const QString &address)
{
    ChannelMetrics channel;
    channel.module = module;
    channel.id = id;
    channel.address = address;
    return channel;
}

// The display value and the raw text are set independently and need not agree, because they end up
// in different samples: pelun_value and pelun_raw_value. The names must stay those spelled out in
// `ramp`, or the expected lines no longer match.
ChannelMetrics valued(double value, const QString &rawText)
{
    ChannelMetrics channel = channelNamed("Ramp", "1", "Counter1.Ch1");
    channel.hasValue = true;
    channel.value = value;
    channel.rawText = rawText;
    return channel;
}

// Cuts the pelun_value line after its last blank: a line ending in "} 0.1" yields "0.1". An empty
// result means that the sample was not written at all, which no row of numbers_data() expects.
QByteArray sampleValueOf(double value)
{
    const QByteArrayList lines = samplesOf(textOf(oneChannel(valued(value, "0"))), "pelun_value");
    return lines.isEmpty() ? QByteArray() : lines.first().mid(lines.first().lastIndexOf(' ') + 1);
}

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal. Copying the bytes avoids
// reading a double through a pointer of another type, which the language does not allow.
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The label set written for channelNamed("Ramp", "1", "Counter1.Ch1"), with the labels in the
// order module, id, address.
const QByteArray ramp = "{module=\"Ramp\",id=\"1\",address=\"Counter1.Ch1\"}";

} // namespace

// The metrics as Prometheus reads them: the text of a scrape for given values, states and
// counters, its numbers and label values, and promtool's verdict on it.
class MetricsTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls each _data slot first and then runs the slot of the same name once per row.
    // The pairing goes by name alone, so renaming one of the two without the other leaves the test
    // without its rows.
    void channelStates_data();
    void channelStates();
    void rawValues_data();
    void rawValues();
    void numbers_data();
    void numbers();
    void numbersReadBackExactly();
    void labelValues_data();
    void labelValues();
    void processFacts_data();
    void processFacts();
    void wholeText();
    void promtoolFindsNothing_data();
    void promtoolFindsNothing();
};

// Each row lists every channel sample in order, so a missing, additional or moved line fails too.
// A channel without a value has eight samples; one with a value has eleven.
void MetricsTextTest::channelStates_data()
{
    QTest::addColumn<ChannelMetrics>("channel");
    QTest::addColumn<QByteArrayList>("samples");

    ChannelMetrics none = channelNamed("Ramp", "1", "Counter1.Ch1");
    // An error answer is counted even though no value has come: the row expects 2 error answers
    // next to 0 values.
    none.counters.errorAnswersTotal = 2;
    QTest::newRow("before the first value: no value, raw value or age")
        << none
        << QByteArrayList { "pelun_level" + ramp + " 0",
                            "pelun_stale" + ramp + " 0",
                            "pelun_unacknowledged" + ramp + " 0",
                            "pelun_alarm_state" + ramp + " 0",
                            "pelun_alarm_priority" + ramp + " 0",
                            "pelun_values_total" + ramp + " 0",
                            "pelun_level_alerts_total" + ramp + " 0",
                            "pelun_error_answers_total" + ramp + " 2" };

    ChannelMetrics current = valued(4.25, "425");
    current.level = 2;
    current.ageSeconds = 0.75;
    // Filled by position: values taken, level alerts sent, error answers. The expected lines show
    // them as 17, 3 and 1.
    current.counters = { 17, 3, 1 };
    current.alarmState = 2;
    current.alarmPriority = 1;
    QTest::newRow("a current value in a level")
        << current
        << QByteArrayList { "pelun_value" + ramp + " 4.25",
                            "pelun_raw_value" + ramp + " 425",
                            "pelun_level" + ramp + " 2",
                            "pelun_value_age_seconds" + ramp + " 0.75",
                            "pelun_stale" + ramp + " 0",
                            "pelun_unacknowledged" + ramp + " 0",
                            "pelun_alarm_state" + ramp + " 2",
                            "pelun_alarm_priority" + ramp + " 1",
                            "pelun_values_total" + ramp + " 17",
                            "pelun_level_alerts_total" + ramp + " 3",
                            "pelun_error_answers_total" + ramp + " 1" };

    ChannelMetrics stale = valued(9.5, "1e+06");
    // Level numbers may be negative, and the sign has to reach the sample.
    stale.level = -3;
    stale.ageSeconds = 12.5;
    stale.stale = true;
    stale.unacknowledged = true;
    stale.alarmState = 3;
    stale.alarmPriority = 4;
    // 18446744073709551615 has twenty digits, more than a double can hold exactly. The row would
    // fail if counters were written by way of a floating-point number.
    stale.counters = { std::numeric_limits<quint64>::max(), 0, 0 };
    QTest::newRow("stale, unacknowledged, a raw value with an exponent, a counter at its top")
        << stale
        << QByteArrayList { "pelun_value" + ramp + " 9.5",
                            "pelun_raw_value" + ramp + " 1e+06",
                            "pelun_level" + ramp + " -3",
                            "pelun_value_age_seconds" + ramp + " 12.5",
                            "pelun_stale" + ramp + " 1",
                            "pelun_unacknowledged" + ramp + " 1",
                            "pelun_alarm_state" + ramp + " 3",
                            "pelun_alarm_priority" + ramp + " 4",
                            "pelun_values_total" + ramp + " 18446744073709551615",
                            "pelun_level_alerts_total" + ramp + " 0",
                            "pelun_error_answers_total" + ramp + " 0" };
}

void MetricsTextTest::channelStates()
{
    QFETCH(ChannelMetrics, channel);
    // QTEST compares with the column "samples" of the current row and reports both lists when they
    // differ.
    QTEST(channelSamplesOf(textOf(oneChannel(channel))), "samples");
}

void MetricsTextTest::rawValues_data()
{
    QTest::addColumn<QString>("rawText");
    QTest::addColumn<QByteArray>("sample");
    QTest::newRow("a count") << "371" << QByteArray("371");
    QTest::newRow("an exponent") << "1e+06" << QByteArray("1e+06");
    QTest::newRow("a fraction") << "0.125" << QByteArray("0.125");
    // The blanks have to go, since a blank is what separates the value from the name and labels in
    // a sample line.
    QTest::newRow("blanks and a sign") << " -50 " << QByteArray("-50");
    // The panel takes such texts as 0, and so do the metrics.
    QTest::newRow("no number") << "abc" << QByteArray("0");
    // The comma makes the whole text unreadable as a number, so the result is 0, not 1 and not
    // 1.5.
    QTest::newRow("a decimal comma") << "1,5" << QByteArray("0");
}

void MetricsTextTest::rawValues()
{
    // The display value stays at 1 in each row, so any difference in the sample comes from the raw
    // text.
    QFETCH(QString, rawText);
    QFETCH(QByteArray, sample);
    QCOMPARE(samplesOf(textOf(oneChannel(valued(1, rawText))), "pelun_raw_value"),
             QByteArrayList { "pelun_raw_value" + ramp + ' ' + sample });
}

// The expected texts are the shortest that read back as the same double. Six digits would be too
// few for a third, and a fixed seventeen would turn 0.1 into 0.10000000000000001.
void MetricsTextTest::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero keeps its sign") << -0.0 << QByteArray("-0");
    QTest::newRow("a tenth, not 0.10000000000000001") << 0.1 << QByteArray("0.1");
    QTest::newRow("a third, all 16 digits it needs") << 1.0 / 3 << QByteArray("0.3333333333333333");
    QTest::newRow("a whole number") << 123456789.0 << QByteArray("123456789");
    QTest::newRow("large: exponent") << 1e21 << QByteArray("1e+21");
    QTest::newRow("the largest double")
        << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    // One digit is enough here: the neighbouring doubles are 0 and about 1e-323, so 5e-324 reads
    // back as this one and no other.
    QTest::newRow("the smallest subnormal")
        << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray("NaN");
    // The text format spells these values NaN, +Inf and -Inf, unlike the "nan" and "inf" that
    // common number formatting gives.
    QTest::newRow("plus infinity") << inf << QByteArray("+Inf");
    QTest::newRow("minus infinity") << -inf << QByteArray("-Inf");
}

// Goes through a whole rendered channel, so it covers the way a value takes into its sample.
// numbersReadBackExactly() calls the number formatting directly instead.
void MetricsTextTest::numbers()
{
    QFETCH(double, value);
    QTEST(sampleValueOf(value), "text");
}

// Any finite double, written and read back, is the same double, bit for bit.
void MetricsTextTest::numbersReadBackExactly()
{
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    // Random bits spread the values over all exponents, from subnormal to huge. Random numbers
    // drawn evenly from a range would hardly ever be small ones.
    for (int i = 0; i < 20000; ++i) {
        double value;
        const quint64 bits = random.generate64();
        std::memcpy(&value, &bits, sizeof value);
        // One pattern in 2048 has all exponent bits set and is an infinity or a NaN, about ten of
        // the 20000. They have no digits to read back and are covered by numbers_data().
        if (!std::isfinite(value))
            continue;
        QByteArray text;
        PromText::appendNumber(text, value);
        bool ok = false;
        const double back = text.toDouble(&ok);
        // On failure the message is the text that was written, and the test ends at the first such
        // value.
        QVERIFY2(ok && bitsOf(back) == bits, text.constData());
    }
}

// The C++ literals add a layer of escaping of their own. "a\\b" is the three characters a,
// backslash, b, and the label expected for it holds two backslashes between its quotes. Backslash,
// double quote and line feed are escaped; the other characters in these rows pass through
// unchanged.
void MetricsTextTest::labelValues_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("plain") << "Ramp" << QByteArray("\"Ramp\"");
    QTest::newRow("backslash") << "a\\b" << QByteArray("\"a\\\\b\"");
    QTest::newRow("double quote") << "say \"hi\"" << QByteArray("\"say \\\"hi\\\"\"");
    QTest::newRow("line feed") << "two\nlines" << QByteArray("\"two\\nlines\"");
    // The input is two characters, a backslash and an n. If the backslash were not doubled, a
    // reader of the metrics would take the pair for a line feed.
    QTest::newRow("an escape sequence written out stays text") << "\\n" << QByteArray("\"\\\\n\"");
    QTest::newRow("tab and carriage return as they are") << "a\tb\rc" << QByteArray("\"a\tb\rc\"");
    QTest::newRow("comma, braces and equals sign as they are")
        << "a,b}{c=d" << QByteArray("\"a,b}{c=d\"");
    QTest::newRow("UTF-8") << QString::fromUtf8("Zähler µ") << QByteArray("\"Zähler µ\"");
    // An empty name still gets its label, written as module="", so the label set has the same
    // shape for every channel.
    QTest::newRow("empty") << "" << QByteArray("\"\"");
}

void MetricsTextTest::labelValues()
{
    QFETCH(QString, module);
    QFETCH(QByteArray, label);
    // pelun_level is written even for a channel without a value, so a name is all the channel
    // needs. An unescaped line feed would show here as well, because samplesOf() splits the text
    // at line feeds and would return a cut line.
    const QByteArrayList lines
        = samplesOf(textOf(oneChannel(channelNamed(module, "7", "D.C"))), "pelun_level");
    QCOMPARE(lines,
             QByteArrayList { "pelun_level{module=" + label + ",id=\"7\",address=\"D.C\"} 0" });
}

void MetricsTextTest::processFacts_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<quint64>("losses");
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("disconnectedSinceMs");
    // One count for each priority from 1 to 4, in that order.
    QTest::addColumn<QVector<quint64>>("raised");
    QTest::addColumn<QByteArrayList>("samples");
    QTest::newRow("connected") << true << quint64(0) << "0.1" << qint64(0)
                               << QVector<quint64> { 0, 0, 0, 0 }
                               << QByteArrayList { "pelun_build_info{version=\"0.1\"} 1",
                                                   "pelun_connected 1",
                                                   "pelun_connection_losses_total 0",
                                                   "pelun_alarm_flood 0",
                                                   "pelun_alarms_raised_total{priority=\"1\"} 0",
                                                   "pelun_alarms_raised_total{priority=\"2\"} 0",
                                                   "pelun_alarms_raised_total{priority=\"3\"} 0",
                                                   "pelun_alarms_raised_total{priority=\"4\"} 0" };
    // Besides the losses, this row checks that the version label is escaped, that 1798880677250 ms
    // becomes 1798880677.25 s with no digit lost, and that a priority with a count of 0 keeps its
    // line.
    QTest::newRow("disconnected after losses")
        << false << quint64(12) << "1.2-rc\"1" << qint64(1798880677250)
        << QVector<quint64> { 2, 0, 5, 1 }
        << QByteArrayList { "pelun_build_info{version=\"1.2-rc\\\"1\"} 1",
                            "pelun_connected 0",
                            "pelun_connection_losses_total 12",
                            "pelun_disconnected_since_seconds 1798880677.25",
                            "pelun_alarm_flood 0",
                            "pelun_alarms_raised_total{priority=\"1\"} 2",
                            "pelun_alarms_raised_total{priority=\"2\"} 0",
                            "pelun_alarms_raised_total{priority=\"3\"} 5",
                            "pelun_alarms_raised_total{priority=\"4\"} 1" };
}

void MetricsTextTest::processFacts()
{
    QFETCH(bool, connected);
    QFETCH(quint64, losses);
    QFETCH(QString, version);
    QFETCH(qint64, disconnectedSinceMs);
    QFETCH(QVector<quint64>, raised);
    QFETCH(QByteArrayList, samples);
    MetricsSnapshot snapshot;
    // Filled by position. The counts by priority are copied in afterwards, and the flood flag
    // keeps its default, which both rows expect as 0.
    snapshot.processMetrics = { connected, losses, version, disconnectedSinceMs };
    // std::copy does not check the room at its target, so a row must not hold more counts than
    // alarmsRaisedTotal has places. Both rows give four.
    std::copy(raised.cbegin(), raised.cend(), snapshot.processMetrics.alarmsRaisedTotal.begin());
    const QByteArray text = textOf(snapshot);
    QByteArrayList written;
    // The lines are collected in the order of this list, so the test does not check the order of
    // the families in the text; wholeText() does. A family without samples adds nothing, as
    // pelun_disconnected_since_seconds does while connected.
    for (const QByteArray name :
         { "pelun_build_info", "pelun_connected", "pelun_connection_losses_total",
           "pelun_disconnected_since_seconds", "pelun_alarm_flood", "pelun_alarms_raised_total" })
        written += samplesOf(text, name);
    QCOMPARE(written, samples);
}

// The whole text of two channels, one of them without a value: each family once, with its
// HELP and TYPE lines, and its samples in the order of the panels.
void MetricsTextTest::wholeText()
{
    MetricsSnapshot snapshot;
    snapshot.processMetrics = { true, 1, "0.1" };
    ChannelMetrics first = valued(2.5, "250");
    first.level = 1;
    first.ageSeconds = 0.5;
    first.counters = { 4, 1, 0 };
    snapshot.channels.append(first);
    snapshot.channels.append(channelNamed("Sine", "2", "Counter1.Ch2"));
    const QByteArray sine = "{module=\"Sine\",id=\"2\",address=\"Counter1.Ch2\"}";
    // pelun_disconnected_since_seconds keeps its HELP and TYPE lines although it has no sample
    // here. The second channel is missing from the value, raw value and age families and present
    // in all the other channel families.
    const QByteArray expected
        = "# HELP pelun_build_info Always 1; the label version is the monitor's version.\n"
          "# TYPE pelun_build_info gauge\n"
          "pelun_build_info{version=\"0.1\"} 1\n"
          "# HELP pelun_connected 1 while the monitor is logged in on the message server, else "
          "0.\n"
          "# TYPE pelun_connected gauge\n"
          "pelun_connected 1\n"
          "# HELP pelun_connection_losses_total Connections to the message server lost since "
          "the start.\n"
          "# TYPE pelun_connection_losses_total counter\n"
          "pelun_connection_losses_total 1\n"
          "# HELP pelun_disconnected_since_seconds Unix time at which the monitor lost the "
          "message server, kept over every attempt until it is logged in again; absent while "
          "logged in.\n"
          "# TYPE pelun_disconnected_since_seconds gauge\n"
          "# HELP pelun_alarm_flood 1 during an alarm flood (more than Flood Alarms raised "
          "within Flood Minutes), else 0.\n"
          "# TYPE pelun_alarm_flood gauge\n"
          "pelun_alarm_flood 0\n"
          "# HELP pelun_alarms_raised_total New unacknowledged alarms raised since the start, "
          "by the priority of the level that raised them.\n"
          "# TYPE pelun_alarms_raised_total counter\n"
          "pelun_alarms_raised_total{priority=\"1\"} 0\n"
          "pelun_alarms_raised_total{priority=\"2\"} 0\n"
          "pelun_alarms_raised_total{priority=\"3\"} 0\n"
          "pelun_alarms_raised_total{priority=\"4\"} 0\n"
          "# HELP pelun_value The latest value on the display scale, where full scale reads 10; "
          "absent before the first value.\n"
          "# TYPE pelun_value gauge\n"
          "pelun_value"
        + ramp
        + " 2.5\n"
          "# HELP pelun_raw_value The latest value as the channel sent it; absent before the "
          "first value.\n"
          "# TYPE pelun_raw_value gauge\n"
          "pelun_raw_value"
        + ramp
        + " 250\n"
          "# HELP pelun_level The number of the alert level that holds the latest value; 0 when "
          "none does.\n"
          "# TYPE pelun_level gauge\n"
          "pelun_level"
        + ramp + " 1\npelun_level" + sine
        + " 0\n"
          "# HELP pelun_value_age_seconds Seconds since the latest value came; absent before the "
          "first value.\n"
          "# TYPE pelun_value_age_seconds gauge\n"
          "pelun_value_age_seconds"
        + ramp
        + " 0.5\n"
          "# HELP pelun_stale 1 while the panel shows its value as stale, else 0.\n"
          "# TYPE pelun_stale gauge\n"
          "pelun_stale"
        + ramp + " 0\npelun_stale" + sine
        + " 0\n"
          "# HELP pelun_unacknowledged 1 while an alarm of the channel waits for an operator's "
          "acknowledgement, else 0.\n"
          "# TYPE pelun_unacknowledged gauge\n"
          "pelun_unacknowledged"
        + ramp + " 0\npelun_unacknowledged" + sine
        + " 0\n"
          "# HELP pelun_alarm_state The channel's alarm: 0 Normal, 1 Unacknowledged, 2 "
          "Acknowledged, 3 Returned unacknowledged, 4 Shelved, 5 Out of service.\n"
          "# TYPE pelun_alarm_state gauge\n"
          "pelun_alarm_state"
        + ramp + " 0\npelun_alarm_state" + sine
        + " 0\n"
          "# HELP pelun_alarm_priority The priority of the level the alarm latched, 1 urgent to "
          "4 low; 0 when Normal.\n"
          "# TYPE pelun_alarm_priority gauge\n"
          "pelun_alarm_priority"
        + ramp + " 0\npelun_alarm_priority" + sine
        + " 0\n"
          "# HELP pelun_values_total Values taken from the channel since the start.\n"
          "# TYPE pelun_values_total counter\n"
          "pelun_values_total"
        + ramp + " 4\npelun_values_total" + sine
        + " 0\n"
          "# HELP pelun_level_alerts_total Level-alert events sent for the channel since the "
          "start.\n"
          "# TYPE pelun_level_alerts_total counter\n"
          "pelun_level_alerts_total"
        + ramp + " 1\npelun_level_alerts_total" + sine
        + " 0\n"
          "# HELP pelun_error_answers_total Answers about the channel that carried an error "
          "instead of a value, since the start.\n"
          "# TYPE pelun_error_answers_total counter\n"
          "pelun_error_answers_total"
        + ramp + " 0\npelun_error_answers_total" + sine + " 0\n";
    // Compares every byte, including the wording of the help texts and the closing line feed. Any
    // change to what the writer puts out has to be made in the expected text as well.
    QCOMPARE(textOf(snapshot), expected);
}

void MetricsTextTest::promtoolFindsNothing_data()
{
    QTest::addColumn<MetricsSnapshot>("snapshot");
    // Without channels the channel families have no samples, and promtool must accept that too.
    QTest::newRow("no panels") << MetricsSnapshot();

    MetricsSnapshot varied;
    varied.processMetrics = { false, 3, "0.1" };
    ChannelMetrics odd = valued(std::numeric_limits<double>::quiet_NaN(), "nan");
    // Puts all three escaped characters, a tab, a carriage return and a non-ASCII letter into a
    // single label value.
    odd.module = QString::fromUtf8("Zähler \"A\"\\\n\tzwei\r");
    odd.ageSeconds = std::numeric_limits<double>::infinity();
    odd.stale = true;
    odd.unacknowledged = true;
    odd.counters = { std::numeric_limits<quint64>::max(), 5, 6 };
    varied.channels.append(odd);
    ChannelMetrics tiny = valued(-std::numeric_limits<double>::infinity(), "-1e-300");
    tiny.id = QString();
    varied.channels.append(tiny);
    varied.channels.append(channelNamed("None yet", "3", "Counter2.Ch1"));
    QTest::newRow("escapes, NaN, infinities, no value yet, empty id") << varied;
}

void MetricsTextTest::promtoolFindsNothing()
{
    // PELUN_PROMTOOL is a string fixed when the test is compiled. If it is empty, the test is
    // reported as skipped, not as failed.
    if (QByteArray(PELUN_PROMTOOL).isEmpty())
        QSKIP("promtool was not found (Debian package prometheus, scripts/setup prometheus)");
    QFETCH(MetricsSnapshot, snapshot);
    QProcess promtool;
    // Merging the error output into the standard output lets the emptiness check below cover both.
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(PELUN_PROMTOOL, { "check", "metrics" });
    QVERIFY(promtool.waitForStarted(10000));
    promtool.write(textOf(snapshot));
    // Closing the channel signals the end of the input. promtool reads up to that point, so
    // without it the wait below would run into its time limit.
    promtool.closeWriteChannel();
    QVERIFY(promtool.waitForFinished(30000));
    const QByteArray said = promtool.readAll();
    // An exit code of 0 is not enough: anything promtool prints fails the test and becomes its
    // message.
    QVERIFY2(promtool.exitStatus() == QProcess::NormalExit && promtool.exitCode() == 0
                 && said.isEmpty(),
             said.constData());
}

// Nothing here needs a window system, so the tests run on a plain QCoreApplication.
QTEST_GUILESS_MAIN(MetricsTextTest)
#include "tst_metricstext.moc"
