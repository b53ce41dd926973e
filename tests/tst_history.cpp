#include "PlainHistory.h"
#include "history/ChannelHistory.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <malloc.h>

namespace {

// A 10 s slot boundary; streams give their times in seconds from here.
constexpr qint64 t0 = 1700000000000;

qint64 at(double seconds)
{
    // Rounds instead of truncating, so a product that lands just under a whole millisecond does
    // not lose one: 2.5 becomes t0 + 2500.
    return t0 + std::llround(seconds * 1000.0);
}

// One step of a stream: a value (raw = value x 100, as on a channel of full scale 1000) or
// the beginning of a gap.
struct Step
{
    double seconds;
    double value;
    int level;
    // Decides which fields count: play() reads value and level only when this is false, and reason
    // only when it is true.
    bool isGap;
    GapReason reason;
};

Step value(double seconds, double v, int level = 1)
{
    // The reason is a filler here, as play() does not pass it on for a value.
    return { seconds, v, level, false, GapReason::Stale };
}

Step gap(double seconds, GapReason reason)
{
    return { seconds, 0.0, 0, true, reason };
}

using Stream = QVector<Step>;

void play(ChannelHistory &history, const Stream &stream)
{
    // Steps go in as listed, not sorted by time, which lets a stream hold a clock that was set
    // back.
    for (const Step &step : stream) {
        if (step.isGap)
            history.beginGap(at(step.seconds), step.reason);
        else
            history.append(at(step.seconds), step.value * 100.0, step.value, step.level);
    }
}

QString seconds(qint64 ms)
{
    // The inverse of at(), so expected lines use the same seconds as the streams. QString::number
    // keeps six significant digits, enough for the times in the tables.
    return QString::number(double(ms - t0) / 1000.0);
}

QString number(float value)
{
    // Six significant digits hide the noise of widening a float; its largest value prints as
    // 3.40282e+38.
    return QString::number(double(value));
}

QString span(qint64 firstMs, qint64 lastMs)
{
    return firstMs == lastMs ? seconds(firstMs)
                             : seconds(firstMs) + QLatin1Char('-') + seconds(lastMs);
}

// "12: 5 raw 500 L1" for a value, "0-7: 1..3 last 2 raw 200 L2 x3" for a summary; " gap" when a
// gap began after it (after one of a summary's values).
QStringList described(const QVector<HistoryRow> &rows)
{
    QStringList lines;
    for (const HistoryRow &row : rows) {
        QString line = span(row.firstMs, row.lastMs) + QStringLiteral(": ");
        // Only a summary prints its range and count, even when it holds a single value: "11: 3..3
        // last 3 raw 300 L1 x1" is a summary, "12: 5 raw 500 L1" a value kept in full.
        if (row.summary)
            line += number(row.min) + QStringLiteral("..") + number(row.max)
                + QStringLiteral(" last ");
        line += number(row.last) + QStringLiteral(" raw ") + QString::number(row.lastRaw)
            + QStringLiteral(" L") + QString::number(row.level);
        if (row.summary)
            line += QStringLiteral(" x") + QString::number(row.count);
        if (row.gapAfter)
            line += QStringLiteral(" gap");
        lines << line;
    }
    return lines;
}

// "4-6 stale", or "5- no number" while open.
QStringList described(const QVector<HistoryGap> &gaps)
{
    QStringList lines;
    for (const HistoryGap &gap : gaps)
        lines << seconds(gap.beginMs) + QLatin1Char('-')
                + (gap.isOpen() ? QString() : seconds(gap.endMs)) + QLatin1Char(' ')
                + gapReasonText(gap.reason);
    return lines;
}

// "3: 4" for a value, "40-49: 1..9 last 1" for an envelope; " |" when the line breaks after.
QStringList described(const QVector<TracePoint> &points)
{
    QStringList lines;
    for (const TracePoint &point : points) {
        QString line = span(point.firstMs, point.lastMs) + QStringLiteral(": ");
        // A column whose values are all equal prints like a single value, so "0-9: 1" says that
        // minimum, maximum and last are all 1.
        if (point.min != point.max)
            line += number(point.min) + QStringLiteral("..") + number(point.max)
                + QStringLiteral(" last ");
        line += number(point.last);
        if (point.breakAfter)
            line += QStringLiteral(" |");
        lines << line;
    }
    return lines;
}

Stream everySecond(int count, const std::function<double(int)> &v)
{
    // Times run from 0 to count - 1 seconds at level 1, so index and second are the same until
    // something is inserted.
    Stream stream;
    for (int i = 0; i < count; ++i)
        stream << value(i, v(i));
    return stream;
}

// One step of a stream given in full: a value as the channel took it, or a gap's beginning.
struct Sample
{
    qint64 ms;
    double raw;
    double value;
    int level;
    bool isGap = false;
    GapReason reason = GapReason::Stale;
};

using Samples = QVector<Sample>;

template<typename History> void play(History &history, const Samples &samples)
{
    for (const Sample &sample : samples) {
        if (sample.isGap)
            history.beginGap(sample.ms, sample.reason);
        else
            history.append(sample.ms, sample.raw, sample.value, sample.level);
    }
}

// A counter of full scale `fullScale`: whole counts, shown as the channel scales them.
Sample counted(qint64 ms, double counts, double fullScale = 1000.0, int level = 1)
{
    return { ms, counts, counts / fullScale * 10.0, level };
}

double wander(qint64 ms)
{
    return 500.0 + 300.0 * std::sin(double(ms) * 2e-7) + 20.0 * std::sin(double(ms) * 7e-4);
}

// `count` counts, `stepMs` apart from t0.
Samples counter(int count, qint64 stepMs, double fullScale = 1000.0)
{
    Samples samples;
    for (int i = 0; i < count; ++i) {
        const qint64 ms = t0 + i * stepMs;
        const double counts = std::round(wander(ms));
        samples << counted(ms, counts, fullScale, counts < 600.0 ? 1 : 2);
    }
    return samples;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first field in which two rows differ, empty when none does.
QString difference(const HistoryRow &kept, const HistoryRow &plain)
{
    const QString at = QStringLiteral(" at %1: ").arg(kept.lastMs - t0);
    if (kept.firstMs != plain.firstMs || kept.lastMs != plain.lastMs)
        return QStringLiteral("times %1-%2 against %3-%4")
            .arg(kept.firstMs - t0)
            .arg(kept.lastMs - t0)
            .arg(plain.firstMs - t0)
            .arg(plain.lastMs - t0);
    if (!sameBits(kept.lastRaw, plain.lastRaw))
        return QStringLiteral("raw") + at
            + QStringLiteral("%1 against %2")
                  .arg(QString::number(kept.lastRaw, 'g', 17),
                       QString::number(plain.lastRaw, 'g', 17));
    if (kept.level != plain.level)
        return QStringLiteral("level") + at
            + QStringLiteral("%1 against %2").arg(kept.level).arg(plain.level);
    if (kept.min != plain.min || kept.max != plain.max || kept.last != plain.last
        || kept.count != plain.count || kept.summary != plain.summary
        || kept.gapAfter != plain.gapAfter)
        return QStringLiteral("values, count or marks") + at;
    return QString();
}

QString difference(const HistoryGap &kept, const HistoryGap &plain)
{
    return kept.beginMs == plain.beginMs && kept.endMs == plain.endMs && kept.reason == plain.reason
        ? QString()
        : QStringLiteral("gap at %1").arg(kept.beginMs - t0);
}

QString difference(const TracePoint &kept, const TracePoint &plain)
{
    return kept.atMs == plain.atMs && kept.firstMs == plain.firstMs && kept.lastMs == plain.lastMs
            && kept.min == plain.min && kept.max == plain.max && kept.last == plain.last
            && kept.breakAfter == plain.breakAfter
        ? QString()
        : QStringLiteral("point at %1").arg(kept.atMs - t0);
}

template<typename T> QString difference(const QVector<T> &kept, const QVector<T> &plain)
{
    if (kept.size() != plain.size())
        return QStringLiteral("%1 against %2 records").arg(kept.size()).arg(plain.size());
    for (int i = 0; i < kept.size(); ++i) {
        const QString found = difference(kept.at(i), plain.at(i));
        if (!found.isEmpty())
            return QStringLiteral("record %1: ").arg(i) + found;
    }
    return QString();
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

constexpr qint64 hourMs = 3600 * 1000;

} // namespace

Q_DECLARE_METATYPE(Stream)
Q_DECLARE_METATYPE(Samples)

// A channel's history: what a stream of values and gaps leaves in it, what a trace of some
// width draws of it, and that it stays within its memory however long it runs.
class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void kept_data();
    void kept();
    void trace_data();
    void trace();
    void twelveHoursDrawAsFewThousandPoints();
    void boundedOverASoak();
    void fastChannelKeepsItsLatestValues();
    void flappingChannelStaysBounded();
    void asKeptPlainly_data();
    void asKeptPlainly();
    void twelveHoursAtTenASecondFitTheirBudget();
};

void HistoryTest::kept_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("gaps");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("within the hour every value is kept")
        << Stream { value(0, 1), value(1, 2.5, 2), value(2, 3) }
        << QStringList { "0: 1 raw 100 L1", "1: 2.5 raw 250 L2", "2: 3 raw 300 L1" }
        << QStringList();
    // With the newest value at 3608 s the hour begins at 8 s: the values at 0, 3 and 7 fold, while
    // the one at 12 is 3596 s old and stays. The summary takes its last value, raw value and level
    // from the newest of the three, hence L2.
    QTest::newRow("values older than the hour fold into their 10 s slot")
        << Stream { value(0, 1), value(3, 3), value(7, 2, 2), value(12, 5), value(3608, 4) }
        << QStringList { "0-7: 1..3 last 2 raw 200 L2 x3", "12: 5 raw 500 L1",
                         "3608: 4 raw 400 L1" }
        << QStringList();
    // 9 and 11 are only 2 s apart but fall on both sides of the boundary at 10 s, so they land in
    // different summaries.
    QTest::newRow("slots are whole 10 s of the clock")
        << Stream { value(8, 1), value(9, 2), value(11, 3), value(3700, 0) }
        << QStringList { "8-9: 1..2 last 2 raw 200 L1 x2", "11: 3..3 last 3 raw 300 L1 x1",
                         "3700: 0 raw 0 L1" }
        << QStringList();
    // The value at 6 follows the gap yet joins the same slot, so the mark on a summary tells that
    // a gap began somewhere in it, not that the gap came last.
    QTest::newRow("a gap between values of a slot marks it")
        << Stream { value(0, 1), value(2, 2), gap(4, GapReason::Stale), value(6, 3),
                    value(3620, 1) }
        << QStringList { "0-6: 1..3 last 3 raw 300 L1 x3 gap", "3620: 1 raw 100 L1" }
        << QStringList { "4-6 stale" };
    // The gap runs from 5 to 15 and ends in the next slot, but only the slot where it began
    // carries the mark.
    QTest::newRow("a gap after a slot's last value marks that slot")
        << Stream { value(0, 1), gap(5, GapReason::NotLoggedIn), value(15, 2), value(3700, 1) }
        << QStringList { "0: 1..1 last 1 raw 100 L1 x1 gap", "15: 2..2 last 2 raw 200 L1 x1",
                         "3700: 1 raw 100 L1" }
        << QStringList { "5-15 not logged in" };
    // A second beginGap while one is open changes neither its beginning nor its reason.
    QTest::newRow("the first reason of a gap stands")
        << Stream { value(0, 1), gap(1, GapReason::Stale), gap(2, GapReason::NotLoggedIn),
                    value(3, 2) }
        << QStringList { "0: 1 raw 100 L1 gap", "3: 2 raw 200 L1" } << QStringList { "1-3 stale" };
    QTest::newRow("a gap stays open until the next value")
        << Stream { value(0, 1), gap(1, GapReason::ErrorAnswer) }
        << QStringList { "0: 1 raw 100 L1 gap" } << QStringList { "1- error answer" };
    // NaN opens the gap at 1 and the infinity at 2 joins it; neither leaves a row, and the finite
    // value at 3 closes it.
    QTest::newRow("a value that is no number begins a gap")
        << Stream { value(0, 1), value(1, nan), value(2, HUGE_VAL), value(3, 2) }
        << QStringList { "0: 1 raw 100 L1 gap", "3: 2 raw 200 L1" }
        << QStringList { "1-3 no number" };
    // There is no earlier row to mark, so the gap shows only in the list of gaps.
    QTest::newRow("a gap before the first value")
        << Stream { gap(0, GapReason::NotLoggedIn), value(4, 1) }
        << QStringList { "4: 1 raw 100 L1" } << QStringList { "0-4 not logged in" };
    // kept() builds a history of 2 hours, 7200 s. At 7205 the value from 0 is too old and goes,
    // while the one from 100 is 7105 s old and remains as a summary.
    QTest::newRow("beyond the history's hours values are forgotten")
        << Stream { value(0, 1), value(100, 2), value(7205, 3) }
        << QStringList { "100: 2..2 last 2 raw 200 L1 x1", "7205: 3 raw 300 L1" } << QStringList();
    QTest::newRow("and so are the gaps among them")
        << Stream { value(0, 1), gap(1, GapReason::Stale), value(2, 2), value(7300, 3) }
        << QStringList { "7300: 3 raw 300 L1" } << QStringList();
    // The value stamped 5 is stored at 10, so times in the history do not decrease, and both
    // values remain in the order they came.
    QTest::newRow("a clock set back keeps the newest time")
        << Stream { value(10, 1), value(5, 2) }
        << QStringList { "10: 1 raw 100 L1", "10: 2 raw 200 L1" } << QStringList();
    // The bounds are those of a signed 31-bit number, so the upper one is 2^30 - 1 and the lower
    // one -2^30.
    QTest::newRow("level numbers beyond 2^30 are kept at that bound")
        << Stream { value(0, 1, std::numeric_limits<int>::max()),
                    value(1, 1, std::numeric_limits<int>::min()) }
        << QStringList { "0: 1 raw 100 L1073741823", "1: 1 raw 100 L-1073741824" } << QStringList();
    // Only the display value is cut to the float's range; the raw value 1e302 comes back whole.
    QTest::newRow("display values beyond a float's range are kept at its largest")
        << Stream { value(0, 1e300) } << QStringList { "0: 3.40282e+38 raw 1e+302 L1" }
        << QStringList();
}

void HistoryTest::kept()
{
    QFETCH(Stream, stream);
    ChannelHistory history(2);
    QSignalSpy changed(&history, &ChannelHistory::changed);
    play(history, stream);
    // The negated maximum serves as the lower end because it still fits a qint64, so both calls
    // ask for everything kept.
    const qint64 all = std::numeric_limits<qint64>::max();
    QTEST(described(history.rows(-all, all)), "rows");
    QTEST(described(history.gaps(-all, all)), "gaps");
    QVERIFY(changed.count() > 0);
}

void HistoryTest::trace_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("points");

    // The gap at 2.5 lies between the values at 2 and 3, so the break belongs to the point at 2.
    const Stream broken { value(0, 1), value(1, 2), value(2, 3), gap(2.5, GapReason::Stale),
                          value(3, 4), value(4, 5) };
    QTest::newRow("few rows: each its own point, a gap breaks the line")
        << broken << 0.0 << 4.0 << 100 << QStringList { "0: 1", "1: 2", "2: 3 |", "3: 4", "4: 5" };
    // Only the value at 2 lies in the range. Its neighbours at 1 and 3 come along so that the line
    // can be drawn to both edges.
    QTest::newRow("the rows just outside the range come too")
        << broken << 1.5 << 2.5 << 100 << QStringList { "1: 2", "2: 3 |", "3: 4" };
    QTest::newRow("an empty range between two rows still joins them")
        << broken << 3.2 << 3.8 << 100 << QStringList { "3: 4", "4: 5" };

    // 100 s over 10 columns makes 10 s a column. The 9 at 42 s widens the envelope of 40-49 and
    // the -1 at 77 s that of 70-79, but neither is the last value of its column.
    Stream spikes = everySecond(100, [](int i) { return i == 42 ? 9.0 : i == 77 ? -1.0 : 1.0; });
    QTest::newRow("many rows fold into columns and keep their spikes")
        << spikes << 0.0 << 100.0 << 10
        << QStringList { "0-9: 1",
                         "10-19: 1",
                         "20-29: 1",
                         "30-39: 1",
                         "40-49: 1..9 last 1",
                         "50-59: 1",
                         "60-69: 1",
                         "70-79: -1..1 last 1",
                         "80-89: 1",
                         "90-99: 1" };
    Stream gapped = everySecond(100, [](int) { return 1.0; });
    // Index 46 is just before the value at 46 s. This insertion moves later steps up by one, so
    // the next one uses 71 to land before the value at 70 s.
    gapped.insert(46, gap(45.5, GapReason::Stale));
    gapped.insert(71, gap(69.5, GapReason::NotLoggedIn));
    // 45.5 s is inside the column 40-49, which is a single point and shows no break; 69.5 s falls
    // between two columns, so the point 60-69 carries it.
    QTest::newRow("a gap between columns breaks the line, one within a column cannot")
        << gapped << 0.0 << 100.0 << 10
        << QStringList { "0-9: 1",   "10-19: 1",   "20-29: 1", "30-39: 1", "40-49: 1",
                         "50-59: 1", "60-69: 1 |", "70-79: 1", "80-89: 1", "90-99: 1" };
    Stream old = everySecond(30, [](int i) { return i % 3; });
    // This value is more than an hour after the other 30 and so turns them into three summaries.
    // Their last values are 9 % 3 = 0, 19 % 3 = 1 and 29 % 3 = 2.
    old << value(3700, 5);
    QTest::newRow("summaries are points with their envelopes")
        << old << 0.0 << 3700.0 << 1000
        << QStringList { "0-9: 0..2 last 0", "10-19: 0..2 last 1", "20-29: 0..2 last 2",
                         "3700: 5" };
}

void HistoryTest::trace()
{
    QFETCH(Stream, stream);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, width);
    ChannelHistory history(12);
    play(history, stream);
    QTEST(described(history.trace(at(from), at(to), width)), "points");
}

void HistoryTest::twelveHoursDrawAsFewThousandPoints()
{
    ChannelHistory history(12);
    constexpr int count = 12 * 3600 * 10;
    for (int i = 0; i < count; ++i) {
        // The curve stays within 1 to 9, so a point above 20 can only come from the one raised
        // value. That lies 12345.6 s after the start, long folded into a summary by the end.
        const double v = 5.0 + 4.0 * std::sin(i * 1e-4) + (i == 123456 ? 20.0 : 0.0);
        history.append(t0 + i * 100, v * 100.0, v, 1);
    }
    constexpr int width = 1920;
    const QVector<TracePoint> points = history.trace(history.oldestMs(), history.newestMs(), width);
    // 432,000 values must come back as 1901 to 1922 points. A column spans 43,200 s / 1920 = 22.5
    // s, more than two slots, so none needs to stay empty.
    QVERIFY2(points.size() > width - 20 && points.size() <= width + 2,
             qPrintable(QString::number(points.size())));
    float highest = -1.0f;
    for (const TracePoint &point : points)
        highest = std::max(highest, point.max);
    // The spike of one value, 11 h back, is in its summary and so in its column.
    QVERIFY(highest > 20.0f);
}

// Two days at 10 values a second, with an outage every ten minutes: once the history is full
// (12 h) its storage grows no more, within the 1.5 MiB a channel may take. The storage comes
// in chunks, so it may move by a chunk as the hour's values come and go, never above what the
// first full half-day took. (Raw values of many digits, as here, are kept beside the chunks.)
void HistoryTest::boundedOverASoak()
{
    ChannelHistory history(12);
    qint64 bytesWhenFull = 0;
    qint64 ms = t0;
    for (int hour = 0; hour < 48; ++hour) {
        for (int i = 0; i < 36000; ++i, ms += 100) {
            if (i % 6000 == 3000)
                history.beginGap(ms, GapReason::Stale);
            if (i % 6000 > 3000 && i % 6000 < 3050)
                continue;
            const double v = 5.0 + std::sin(double(ms) * 1e-5);
            history.append(ms, v * 100.0, v, 1);
            if (hour >= 12 && hour < 24)
                bytesWhenFull = std::max(bytesWhenFull, history.bytesUsed());
            else if (hour >= 24 && history.bytesUsed() > bytesWhenFull)
                QFAIL(qPrintable(QStringLiteral("%1 bytes after %2 h, %3 when full")
                                     .arg(history.bytesUsed())
                                     .arg(hour)
                                     .arg(bytesWhenFull)));
        }
    }
    QVERIFY2(bytesWhenFull <= 3 * 512 * 1024, qPrintable(QString::number(bytesWhenFull)));
    const QVector<HistoryRow> rows = history.rows(history.oldestMs(), history.newestMs());
    // The oldest slot reaches into the last 12 h, and began no more than a slot before.
    QVERIFY(history.newestMs() - rows.first().lastMs <= 12 * hourMs);
    QVERIFY(history.newestMs() - rows.first().firstMs < 12 * hourMs + ChannelHistory::slotMs);
    const auto summaries = std::count_if(rows.cbegin(), rows.cend(),
                                         [](const HistoryRow &row) { return row.summary; });
    QVERIFY(summaries <= 11 * 360 + 2);
    QCOMPARE(history.gaps(history.oldestMs(), history.newestMs()).size(), 12 * 6);
}

// At 100 values a second the last 36 000 values are kept one by one (six minutes), the rest in
// slots, within the same memory.
void HistoryTest::fastChannelKeepsItsLatestValues()
{
    ChannelHistory history(12);
    const qint64 end = t0 + 2 * hourMs;
    // 2 hours at one value per 10 ms are 720,000 values, far more than may be kept singly, so here
    // the limit on their number takes effect long before the hour does.
    for (qint64 ms = t0; ms < end; ms += 10)
        history.append(ms, 1.0, 0.01, 0);
    const QVector<HistoryRow> rows = history.rows(t0, end);
    const auto singles = std::count_if(rows.cbegin(), rows.cend(),
                                       [](const HistoryRow &row) { return !row.summary; });
    QCOMPARE(singles, qsizetype(ChannelHistory::fullResolutionLimit));
    QVERIFY(history.bytesUsed() <= 3 * 512 * 1024);
    // Folding may merge values but not lose any: the counts of summaries and single rows together
    // must give the 720,000 appended.
    quint64 counted = 0;
    for (const HistoryRow &row : rows)
        counted += row.count;
    QCOMPARE(counted, quint64(2 * 3600 * 100));
}

// A gap after every other value, at 10 values a second for 13 hours: the oldest gaps give way
// (their summaries still say a gap began in them) and the memory stays within its bound.
void HistoryTest::flappingChannelStaysBounded()
{
    ChannelHistory history(12);
    const qint64 end = t0 + 13 * hourMs;
    for (qint64 ms = t0; ms < end; ms += 100) {
        // t0 is a multiple of 200, so the stream starts with a gap, and the value 100 ms later
        // ends it. That makes five gaps a second, 234,000 in all.
        if (ms % 200 == 0)
            history.beginGap(ms, GapReason::ErrorAnswer);
        else
            history.append(ms, 1.0, 0.01, 0);
    }
    // The list is cut by number here, not by age: 12 hours alone would hold 216,000 gaps.
    QCOMPARE(history.gaps(t0, end).size(), ChannelHistory::gapLimit);
    QVERIFY2(history.bytesUsed() <= 1260 * 1024, qPrintable(QString::number(history.bytesUsed())));
    // Rows more than 2 hours old are past the full-resolution hour, so they are summaries whose
    // gaps may have left the list; the mark has to survive in the summary itself.
    const QVector<HistoryRow> old = history.rows(t0, end - 2 * hourMs);
    // all_of is true for an empty range, so without this the next check could pass on nothing.
    QVERIFY(!old.isEmpty());
    QVERIFY(
        std::all_of(old.cbegin(), old.cend(), [](const HistoryRow &row) { return row.gapAfter; }));
}

// Every stream leaves the same rows, gaps and traces as a history that keeps each value and
// summary whole: rates below, at and beyond the hour's limit, gaps, a clock set back, the
// fold after the hour and the forgetting after 12 h, a scale changed on the way, levels
// beyond a chunk's table, and raw values that cannot be worked back from the display value.
void HistoryTest::asKeptPlainly_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::newRow("10 a second for 2 h: the first hour folded") << counter(72000, 100);
    QTest::newRow("one a second for 14 h: the oldest slots forgotten") << counter(50400, 1000);
    QTest::newRow("100 a second for 20 min: the oldest beyond 36 000 folded")
        << counter(120000, 10);
    // The 512 values of a chunk span 25.6 h, its offsets 18.6 h.
    QTest::newRow("one every 3 min for 22 h: a chunk older than its offsets reach")
        << counter(450, 180000);
    QTest::newRow("one every 3 min for 48 h") << counter(960, 180000);
    Samples zeroFirst = counter(2000, 100);
    zeroFirst.prepend({ t0 - 200, 0.0, 0.0, 1 });
    zeroFirst.prepend({ t0 - 300, 0.0, 0.5, 1 });
    QTest::newRow("raw zero before the ratio is known") << zeroFirst;
    Samples leap = counter(80000, 100);
    for (int i = 40000; i < leap.size(); ++i)
        leap[i].ms += qint64(1600 * 8766) * hourMs; // beyond a chunk's slot numbers
    QTest::newRow("the clock moved on by 1 600 years") << leap;
    Samples gapped;
    for (const Sample &sample : counter(54000, 100)) {
        const qint64 intoFiveMinutes = (sample.ms - t0) % (300 * 1000);
        if (intoFiveMinutes == 60 * 1000) {
            const auto reason = GapReason((sample.ms - t0) / (300 * 1000) % 5);
            gapped << Sample { sample.ms, 0.0, 0.0, 0, true, reason };
            gapped << Sample { sample.ms + 50, 0.0, 0.0, 0, true, GapReason::Stale };
        }
        if (intoFiveMinutes < 60 * 1000 || intoFiveMinutes > 64 * 1000)
            gapped << sample;
    }
    QTest::newRow("gaps of 4 s every 5 min, every reason") << gapped;
    Samples setBack = counter(45000, 100);
    for (int i = 20000; i < setBack.size(); ++i)
        setBack[i].ms -= i < 30000 ? 30000 : 3 * hourMs;
    setBack.insert(25000, { setBack[25000].ms - 5000, 0.0, 0.0, 0, true, GapReason::Stale });
    QTest::newRow("the clock set back by 30 s and by 3 h") << setBack;
    Samples rescaled = counter(50000, 100);
    for (auto sample = rescaled.begin() + 20000; sample != rescaled.end(); ++sample)
        *sample = counted(sample->ms, sample->raw, 2500.0, sample->level);
    QTest::newRow("full scale changed after 33 min") << rescaled;
    Samples levels = counter(45000, 100);
    for (int i = 0; i < levels.size(); ++i)
        levels[i].level = i % 997 == 0 ? std::numeric_limits<int>::min() + i : (i / 7) % 40 - 3;
    QTest::newRow("40 levels and some beyond the kept bound") << levels;
    Samples odd = counter(45000, 100);
    for (int i = 0; i < odd.size(); ++i) {
        Sample &sample = odd[i];
        switch (i % 11) {
        case 1: // many digits
            sample.raw = sample.value * 100.0 + 1e-9;
            break;
        case 3:
            sample.raw = i % 2 ? qQNaN() : std::numeric_limits<double>::infinity();
            break;
        case 5:
            sample.raw = -0.0;
            sample.value = 0.0;
            break;
        case 7: // decimals, and a raw value for a zero display value
            sample.raw = i % 2 ? sample.raw + 0.25 : 3.0;
            sample.value = i % 2 ? sample.raw / 100.0 : 0.0;
            break;
        case 9: // beyond the float range, and a number that is no value
            sample.raw = 1e300;
            sample.value = i % 2 ? 1e298 : qQNaN();
            break;
        default:
            break;
        }
    }
    QTest::newRow("raw values that do not work back, every 11th in some way") << odd;
    Samples decimals;
    for (int i = 0; i < 45000; ++i) {
        const double raw = std::round(wander(t0 + i * 100) * 1000.0) / 1000.0;
        decimals << counted(t0 + i * 100, raw, 20.0, 0);
    }
    QTest::newRow("raw values with three decimals") << decimals;
}

void HistoryTest::asKeptPlainly()
{
    QFETCH(Samples, samples);
    ChannelHistory history(12);
    PlainHistory plain(12);
    play(history, samples);
    play(plain, samples);
    const qint64 oldest = history.oldestMs();
    const qint64 newest = history.newestMs();
    const qint64 middle = oldest + (newest - oldest) / 2;
    const QVector<QPair<qint64, qint64>> ranges {
        { oldest, newest },
        { newest - 10 * 60 * 1000, newest },
        { newest - hourMs - 123456, newest - hourMs + 654321 }, // the summaries' end
        { middle, middle + 77777 },
        { oldest - hourMs, oldest - 1 },
    };
    for (const auto &range : ranges) {
        const QString where
            = QStringLiteral(" in %1..%2: ").arg(range.first - t0).arg(range.second - t0);
        const QString rows = difference(history.rows(range.first, range.second),
                                        plain.rows(range.first, range.second));
        QVERIFY2(rows.isEmpty(), qPrintable(QStringLiteral("rows") + where + rows));
        const QString gaps = difference(history.gaps(range.first, range.second),
                                        plain.gaps(range.first, range.second));
        QVERIFY2(gaps.isEmpty(), qPrintable(QStringLiteral("gaps") + where + gaps));
        for (const int width : { 300, 1920, 1000000 }) {
            const QString trace = difference(history.trace(range.first, range.second, width),
                                             plain.trace(range.first, range.second, width));
            QVERIFY2(trace.isEmpty(),
                     qPrintable(QStringLiteral("trace %1 px").arg(width) + where + trace));
        }
    }
    QVERIFY(!history.rows(oldest, newest).isEmpty());
}

// The budget of a channel: 12 h at 10 values a second (whole counts, as a counter sends
// them) in at most 0.45 MiB, as the history reserves it and as the heap grew while it
// filled; full after 13 h (12 h of slots beyond the hour), and no more over the next 12 h.
void HistoryTest::twelveHoursAtTenASecondFitTheirBudget()
{
    constexpr qint64 budget = 450 * 1024 * 1024 / 1000;
    const std::size_t heapBefore = heapInUse();
    auto history = std::make_unique<ChannelHistory>(12);
    qint64 ms = t0;
    const auto fill = [&](int hours, qint64 *mostBytes) {
        for (int i = 0; i < hours * 36000; ++i, ms += 100) {
            const double counts = std::round(wander(ms));
            history->append(ms, counts, counts / 100.0, counts < 600.0 ? 1 : 2);
            *mostBytes = std::max(*mostBytes, history->bytesUsed());
        }
    };
    qint64 twelveHours = 0;
    fill(12, &twelveHours);
    QVERIFY2(twelveHours <= budget, qPrintable(QString::number(twelveHours)));
    qint64 whenFull = 0;
    fill(2, &whenFull);
    const qint64 heap = qint64(heapInUse() - heapBefore);
    QVERIFY2(whenFull <= budget, qPrintable(QString::number(whenFull)));
    // The heap holds about what the history counts. A sanitizer's heap is not glibc's, and
    // mallinfo2 sees nothing of it.
    const bool heapSeen = heap > 0;
    if (heapSeen)
        QVERIFY2(
            heap <= budget && heap >= history->bytesUsed() - 4096,
            qPrintable(QStringLiteral("%1 heap, %2 counted").arg(heap).arg(history->bytesUsed())));
    qint64 later = 0;
    fill(12, &later);
    QVERIFY2(later <= whenFull, qPrintable(QStringLiteral("%1 > %2").arg(later).arg(whenFull)));
    // The heap's own bookkeeping beside the chunks takes a few bytes each.
    if (heapSeen)
        QVERIFY2(qint64(heapInUse() - heapBefore) <= whenFull + 4096,
                 qPrintable(QString::number(qint64(heapInUse() - heapBefore))));
}

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
