#include "CategoryWarnings.h"
#include "channel/TakenValue.h"
#include "files/Csv.h"
#include "history/ChannelHistory.h"
#include "history/ValueLogLine.h"
#include "history/ValueLogSeed.h"

#include <QtTest>

#include <ctime>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr qint64 minuteMs = 60 * 1000;
constexpr qint64 hourMs = 60 * minuteMs;
// A moment in winter; rows are written with their local time and offset.
const qint64 now = QDateTime(QDate(2026, 12, 18), QTime(18, 0), Qt::UTC).toMSecsSinceEpoch();

const QByteArray header
    = "time,module,channel address,raw value,display value,level,level name\r\n";
// The comma and the quotes force CSV quoting, with the inner quotes doubled in the log. A row
// reaches its history only if the reader restores exactly this name, since it is part of the map
// key.
const QString fastName = QStringLiteral("Fast, \"A\" one");

// One row as the value log writes it: a taken value's fields with module and address.
QByteArray logRow(qint64 ms, const QString &module, const QString &address, double raw,
                  double fullScale = 1000.0)
{
    // The value is raw scaled to a full scale of 10, and the level turns at 5: raw 840 gives 8.4
    // and level 2, raw 360 gives 3.6 and level 1. The name of level 2 holds a comma and quotes, so
    // those rows need quoting in the last column too.
    TakenValue taken;
    taken.arrivalMs = ms;
    taken.raw = QString::number(raw);
    taken.value = raw / fullScale * 10;
    taken.level = taken.value < 5 ? 1 : 2;
    taken.levelName = taken.level == 1 ? QStringLiteral("Normal") : QStringLiteral("High, \"hot\"");
    QStringList fields = taken.csvFields();
    // The order of the two inserts matters: index 2 lies right behind the module only once the
    // module is in at index 1. The columns then stand as in `header`.
    fields.insert(1, module);
    fields.insert(2, address);
    return Csv::line(fields).toUtf8();
}

QString writeLog(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    QFile file(path);
    // A failed open or a short write gives a null path. On success the QFile is destroyed on
    // return, which flushes and closes it before the caller uses the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// "ms raw value level" of every row a history keeps, in seconds before `now`.
QStringList kept(const ChannelHistory &history)
{
    QStringList lines;
    // QString::number prints six significant digits, so tiny floating-point differences vanish,
    // and an age of 43200 seconds reads the same here as in the integer texts of the expected
    // list.
    for (const HistoryRow &row : history.rows(0, now))
        lines << QStringLiteral("%1 %2 %3 L%4")
                     .arg(QString::number(double(now - row.firstMs) / 1000.0),
                          QString::number(row.lastRaw), QString::number(double(row.last)),
                          QString::number(row.level));
    return lines;
}

// The process's peak resident memory so far, in bytes.
qint64 peakResidentBytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Each history's values counted per 10 s slot of their arrival, as the log's rows would give
// them: the same whether a history keeps a slot value by value or as a summary.
using SlotCounts = QMap<qint64, qint64>;

SlotCounts slotCounts(const QVector<qint64> &times)
{
    SlotCounts counts;
    for (const qint64 ms : times)
        counts[ms / ChannelHistory::slotMs] += 1;
    return counts;
}

SlotCounts slotCounts(const ChannelHistory &history)
{
    SlotCounts counts;
    for (const HistoryRow &row : history.rows(0, now))
        counts[row.firstMs / ChannelHistory::slotMs] += row.count;
    return counts;
}

enum class Hostile {
    TruncatedWhileLoading,
    Pipe,
    TornLastLine,
    ClockBackDays,
    ClockBackInWindow,
    Sparse2GiB,
    SparseTail,
};

} // namespace

Q_DECLARE_METATYPE(Hostile)

namespace {

// A value log that tries to crash, hang or flood the loading, and what it must load of it.
struct HostileLog
{
    QString path;
    QVector<qint64> loaded; // the arrival of every row that must reach the history
    qint64 skipped = 0;
    bool readable = true;
    ValueLogReading reading;
};

const QString hostileModule = QStringLiteral("M");
const QString hostileAddress = QStringLiteral("d.c");

// Rows every `stepMs` from `fromMs` on, before `toMs`; those in the 12 h before `now` count
// as loaded.
QByteArray rowsOf(qint64 fromMs, qint64 toMs, qint64 stepMs, HostileLog *log)
{
    QByteArray rows;
    for (qint64 ms = fromMs; ms < toMs; ms += stepMs) {
        rows += logRow(ms, hostileModule, hostileAddress, double(ms % 991));
        if (ms >= now - 12 * hourMs && ms <= now)
            log->loaded.append(ms);
    }
    return rows;
}

HostileLog makeHostileLog(Hostile kind, const QTemporaryDir &dir)
{
    HostileLog log;
    log.path = dir.filePath(QStringLiteral("values.csv"));
    QByteArray text = header;
    switch (kind) {
    case Hostile::TruncatedWhileLoading: {
        // Cut at a row's end after the first piece is read, as copytruncate would, but later.
        text += rowsOf(now - 20 * hourMs, now - 6 * hourMs, 2000, &log);
        const qint64 cut = text.size();
        HostileLog dropped;
        text += rowsOf(now - 6 * hourMs, now, 2000, &dropped);
        log.reading.chunkBytes = 4096;
        log.reading.afterRead = [path = log.path, cut, done = false]() mutable {
            if (!std::exchange(done, true))
                QFile::resize(path, cut);
        };
        break;
    }
    case Hostile::Pipe:
        // Opening it to read would wait for a writer, for ever.
        ::mkfifo(QFile::encodeName(log.path).constData(), 0600);
        log.readable = false;
        return log;
    case Hostile::TornLastLine:
        text += rowsOf(now - 2 * hourMs, now, 5000, &log);
        {
            // Cut after its display value: five fields, a damaged line.
            const QByteArray row = logRow(now - 1000, hostileModule, hostileAddress, 12);
            text += row.left(row.lastIndexOf(',', row.lastIndexOf(',') - 1));
            log.skipped = 1;
        }
        break;
    case Hostile::ClockBackDays:
        // 20 000 rows of 6 h ago, then the clock set back two days for longer, so that the
        // middle of the file is stamped two days back, then right again.
        text += rowsOf(now - 8 * hourMs, now - 8 * hourMs + 20000 * 450, 450, &log);
        text += rowsOf(now - 54 * hourMs, now - 54 * hourMs + 30000 * 450, 450, &log);
        text += rowsOf(now - 5 * hourMs, now, 10000, &log);
        break;
    case Hostile::ClockBackInWindow:
        // Half an hour stamped twice: the later run's rows go between the earlier one's.
        text += rowsOf(now - 3 * hourMs, now - 1 * hourMs, 1000, &log);
        text += rowsOf(now - 90 * minuteMs + 500, now, 1000, &log);
        break;
    case Hostile::Sparse2GiB: {
        // 2 GiB of nothing (a hole, no line feed), then a header and the rows of the last hour.
        QFile file(log.path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(2) << 30))
            return {};
        file.seek(file.size());
        const QByteArray rows = rowsOf(now - hourMs, now, 3000, &log);
        file.write(header + rows);
        // The hole and the header after it are one damaged line, but before the rows of the
        // window, so never parsed as a row.
        return log;
    }
    case Hostile::SparseTail: {
        // The rows of the last hour, then 1 GiB of nothing to the end: one damaged last line.
        text += rowsOf(now - hourMs, now, 3000, &log);
        QFile file(writeLog(dir, text));
        if (!file.resize(file.size() + (qint64(1) << 30)))
            return {};
        log.skipped = 1;
        return log;
    }
    }
    if (writeLog(dir, text) != log.path)
        return {};
    return log;
}

} // namespace

// Histories filled at start from the value log: which rows are taken, what is skipped and
// said, and the log's texts read back exactly.
class HistorySeedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seedsEachChannelFromItsRows();
    void readsOnlyTheRowsOfTheWindow();
    void missingLogFillsNothing();
    void unreadableLogIsNamed();
    void hostileLogs_data();
    void hostileLogs();
    void lines_data();
    void lines();
    void times_data();
    void times();
};

void HistorySeedTest::initTestCase()
{
    // A zone with an offset and summer time, given without the zone database.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Makes the C library take over the new TZ. In POSIX notation CET-1 is one hour ahead of UTC,
    // so `now` is written as 19:00 with +01:00. `now` itself is built from UTC and does not depend
    // on the zone.
    tzset();
}

void HistorySeedTest::seedsEachChannelFromItsRows()
{
    // Stands before the seeding so that it sees what the seeding logs.
    const CategoryWarnings warnings("pelun.history");
    const QString mon1 = QStringLiteral("Mon1");
    const QString ch1 = QStringLiteral("Counter1.Ch1");
    const QString ch2 = QStringLiteral("Counter1.Ch2");
    QByteArray text = header;
    QStringList expected;
    // Every 20 min from 14 h back: the first six rows are too old.
    for (qint64 back = 14 * hourMs; back > 0; back -= 20 * minuteMs) {
        // Raw is the row's age in minutes, which makes each row recognisable: 840 down to 20, 42
        // rows per channel.
        const double raw = double(back / minuteMs);
        text += logRow(now - back, mon1, ch1, raw);
        text += logRow(now - back, fastName, ch2, raw * 2);
        // The same address under a module that is not in the map: these rows count neither as
        // taken nor as skipped.
        text += logRow(now - back, QStringLiteral("Other"), ch1, raw * 3);
        // The limit is inclusive: the row exactly 12 h old is kept, which leaves 36 of the 42.
        if (back <= 12 * hourMs)
            expected << QStringLiteral("%1 %2 %3 L%4")
                            .arg(QString::number(back / 1000), QString::number(raw),
                                 QString::number(double(float(raw / 100))),
                                 QString::number(raw / 100 < 5 ? 1 : 2));
        if (back == 6 * hourMs) {
            // A rotation's fresh header, and lines that are no rows of this log.
            text += header;
            // Five bad lines follow: one without fields, one with an eighth field, a broken date,
            // a value that is no number and an unclosed quote. Raw 1 gives the value 0.01, the
            // text that the third replacement looks for. Good rows come after them, so a bad line
            // must not swallow its successor.
            text += "garbage\r\n";
            text += logRow(now - back, mon1, ch1, 1).replace("\r\n", ",extra\r\n");
            text += logRow(now - back, mon1, ch1, 1).replace("2026-", "2026/");
            text += logRow(now - back, mon1, ch1, 1).replace(",0.01,", ",x,");
            text += "\"unclosed,quote\r\n";
        }
    }
    // A row of a later time (a clock that was ahead) is no row of the window.
    text += logRow(now + minuteMs, mon1, ch1, 7);
    QTemporaryDir dir;
    const QString path = writeLog(dir, text);

    ChannelHistory first(12);
    ChannelHistory second(12);
    const HistoryMap histories { { { mon1, ch1 }, &first }, { { fastName, ch2 }, &second } };
    const SeedReport report = seedFromValueLog(path, 12, histories, now);

    QCOMPARE(kept(first), expected);
    // 36 rows for each of the two channels make 72; the row later than `now` is not among them.
    QCOMPARE(report.taken, 2 * expected.size());
    QCOMPARE(report.skipped, 5);
    // The five lines are summed up in one warning.
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.last(),
             QStringLiteral("Value log %1: 5 damaged or foreign lines skipped").arg(path));
    QVERIFY(report.failure.isEmpty());
    QCOMPARE(second.rows(0, now).size(), expected.size());
    // The newest row is 20 minutes old, so its raw is 20, doubled for this channel.
    QCOMPARE(second.rows(0, now).last().lastRaw, 40.0);
    // The time since the log's last row is a gap: the monitor was not running.
    for (const ChannelHistory *history : { &first, &second }) {
        QVERIFY(history->inGap());
        const QVector<HistoryGap> gaps = history->gaps(0, now);
        QCOMPARE(gaps.size(), 1);
        QCOMPARE(gaps.first().reason, GapReason::NotRunning);
        // The gap opens at the time of the last row, not at `now`.
        QCOMPARE(gaps.first().beginMs, now - 20 * minuteMs);
    }
}

// A log of 40 hours (about 7 MB): the rows before the window are never read, so a damaged
// line at the start of the file is not even seen.
void HistorySeedTest::readsOnlyTheRowsOfTheWindow()
{
    const CategoryWarnings warnings("pelun.history");
    const QString module = QStringLiteral("M");
    const QString address = QStringLiteral("d.c");
    QByteArray text = header + "damaged\r\n";
    qint64 inWindow = 0;
    constexpr qint64 step = 1700;
    for (qint64 ms = now - 40 * hourMs; ms < now; ms += step) {
        text += logRow(ms, module, address, double(ms % 997));
        // The same inclusive limit as in the seeding. A step of 1700 ms gives 84706 rows, of which
        // 25411 fall into the 12 hours.
        inWindow += ms >= now - 12 * hourMs ? 1 : 0;
    }
    QTemporaryDir dir;
    ChannelHistory history(12);
    const SeedReport report
        = seedFromValueLog(writeLog(dir, text), 12, { { { module, address }, &history } }, now);
    QCOMPARE(report.taken, inWindow);
    QCOMPARE(report.skipped, 0);
    QCOMPARE(warnings.count(), 0);
    qint64 counted = 0;
    // A history row carries a count of its own, so the counts are added up, not the rows.
    for (const HistoryRow &row : history.rows(0, now))
        counted += row.count;
    QCOMPARE(counted, inWindow);
}

void HistorySeedTest::missingLogFillsNothing()
{
    const CategoryWarnings warnings("pelun.history");
    QTemporaryDir dir;
    ChannelHistory history(12);
    // A log that does not exist is a normal start: no failure text and no warning, unlike the
    // unreadable one in the next test.
    const SeedReport report
        = seedFromValueLog(dir.filePath(QStringLiteral("none.csv")), 12,
                           { { { QStringLiteral("M"), QStringLiteral("d.c") }, &history } }, now);
    QCOMPARE(report.taken, 0);
    QVERIFY(report.failure.isEmpty());
    QVERIFY(history.isEmpty());
    QCOMPARE(warnings.count(), 0);
}

void HistorySeedTest::unreadableLogIsNamed()
{
    const CategoryWarnings warnings("pelun.history");
    QTemporaryDir dir;
    ChannelHistory history(12);
    // The directory's own path exists but cannot be opened for reading as a file, which brings
    // about the failure without touching any permissions.
    const SeedReport report = seedFromValueLog(
        dir.path(), 12, { { { QStringLiteral("M"), QStringLiteral("d.c") }, &history } }, now);
    QVERIFY(!report.failure.isEmpty());
    QCOMPARE(warnings.count(), 1);
    QVERIFY(
        warnings.last().startsWith(QStringLiteral("Value log %1 cannot be read").arg(dir.path())));
    QVERIFY(history.isEmpty());
}

void HistorySeedTest::hostileLogs_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("truncated while loading") << Hostile::TruncatedWhileLoading;
    QTest::newRow("a pipe") << Hostile::Pipe;
    QTest::newRow("torn last line") << Hostile::TornLastLine;
    QTest::newRow("clock set back two days") << Hostile::ClockBackDays;
    QTest::newRow("clock set back half an hour") << Hostile::ClockBackInWindow;
    QTest::newRow("2 GiB, sparse") << Hostile::Sparse2GiB;
    QTest::newRow("1 GiB hole at the end") << Hostile::SparseTail;
}

// Logs that a rotation, a mistake or a clock left behind: each loads what it holds of the
// window, each value in its slot of time, with memory bounded and no wait.
void HistorySeedTest::hostileLogs()
{
    QFETCH(Hostile, kind);
    const CategoryWarnings warnings("pelun.history");
    QTemporaryDir dir;
    const HostileLog log = makeHostileLog(kind, dir);
    QVERIFY(!log.path.isEmpty());
    ChannelHistory history(12);
    const qint64 peakBefore = peakResidentBytes();
    const SeedReport report = seedFromValueLog(
        log.path, 12, { { { hostileModule, hostileAddress }, &history } }, now, log.reading);
    const qint64 grown = peakResidentBytes() - peakBefore;
    QVERIFY2(grown <= qint64(64) << 20, qPrintable(QString::number(grown)));
    QCOMPARE(report.failure.isEmpty(), log.readable);
    QCOMPARE(report.taken, qint64(log.loaded.size()));
    QCOMPARE(report.skipped, log.skipped);
    QCOMPARE(warnings.count(), log.readable && log.skipped == 0 ? 0 : 1);
    if (!log.readable)
        QCOMPARE(warnings.last(),
                 QStringLiteral("Value log %1 cannot be read (it is no regular file); the "
                                "histories start empty")
                     .arg(log.path));
    QCOMPARE(slotCounts(history), slotCounts(log.loaded));
}

void HistorySeedTest::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("fields");
    // What must be left over behind the line. For damaged lines `fields` stays empty and is not
    // compared.
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("plain") << QByteArray("t,m,a,1,0.5,1,N\r\nnext") << true
                           << QStringList { "t", "m", "a", "1", "0.5", "1", "N" }
                           << QByteArray("next");
    // The line break inside the quotes belongs to its field, so the line ends only at the second
    // CRLF.
    QTest::newRow("quoted: comma, doubled quote, line break")
        << QByteArray("t,\"F, \"\"A\"\"\",\"x\r\ny\",1,0.5,1,\"\"\r\n") << true
        << QStringList { "t", "F, \"A\"", "x\r\ny", "1", "0.5", "1", "" } << QByteArray();
    QTest::newRow("line feed alone, last line without an end")
        << QByteArray("t,m,a,1,0.5,1,N\nt,m") << true
        << QStringList { "t", "m", "a", "1", "0.5", "1", "N" } << QByteArray("t,m");
    QTest::newRow("no line end at all")
        << QByteArray("t,m,a,1,0.5,1,N") << true
        << QStringList { "t", "m", "a", "1", "0.5", "1", "N" } << QByteArray();
    // A wrong number of fields still uses up the whole line, so reading can go on at `next`.
    QTest::newRow("six fields") << QByteArray("t,m,a,1,0.5,1\r\nnext") << false << QStringList()
                                << QByteArray("next");
    QTest::newRow("eight fields") << QByteArray("t,m,a,1,0.5,1,N,X\r\nnext") << false
                                  << QStringList() << QByteArray("next");
    QTest::newRow("text after a closing quote") << QByteArray("t,\"m\"x,a,1,0.5,1,N\r\nnext")
                                                << false << QStringList() << QByteArray("next");
    // The open quote could run on to the end of the buffer. The reader has to fall back to the
    // first line end instead, so that the good line behind it survives.
    QTest::newRow("a quote never closed costs its line only")
        << QByteArray("t,\"m,a,1,0.5,1,N\r\nt,m,a,1,0.5,1,N\r\n") << false << QStringList()
        << QByteArray("t,m,a,1,0.5,1,N\r\n");
}

void HistorySeedTest::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, complete);
    ValueLogLine line;
    bool read = false;
    const char *rest = line.read(text.constData(), text.constData() + text.size(), &read);
    QCOMPARE(read, complete);
    // Compared before the early return, since a damaged line too must leave the position right
    // behind itself.
    QTEST(QByteArray(rest, int(text.constData() + text.size() - rest)), "rest");
    if (!complete)
        return;
    QStringList fields;
    for (int column = 0; column < ValueLogLine::ColumnCount; ++column) {
        const std::string_view field = line.field(ValueLogLine::Column(column));
        fields << QString::fromUtf8(field.data(), int(field.size()));
    }
    QTEST(fields, "fields");
}

void HistorySeedTest::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("ms");

    const QDateTime moment(QDate(2026, 3, 29), QTime(1, 59, 58, 7), Qt::UTC);
    for (const int offset : { 0, 3600, -(5 * 3600 + 1800), 14 * 3600 }) {
        // An offset of 0 is written as Z, and -19800 s as 2026-03-28T20:29:58.007-05:30. Each text
        // must lead back to the same moment.
        const QDateTime there = moment.toOffsetFromUtc(offset);
        QTest::addRow("offset %d s", offset)
            << there.toString(Qt::ISODateWithMs) << true << moment.toMSecsSinceEpoch();
    }
    // The hour the clocks go forward here, as the log writes it in local time.
    const QDateTime local = moment.addSecs(3).toLocalTime();
    // Qt prints a local QDateTime without an offset in ISO form, so it is first turned into one
    // with a fixed offset: 2026-03-29T04:00:01.007+02:00.
    QTest::newRow("local time across the change")
        << local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs) << true
        << moment.addSecs(3).toMSecsSinceEpoch();
    QTest::newRow("whole seconds") << "1970-01-01T00:00:01Z" << true << qint64(1000);
    // A single fraction digit means tenths: one second before the epoch plus 500 ms is -500.
    QTest::newRow("before the epoch") << "1969-12-31T23:59:59.5Z" << true << qint64(-500);
    // From here on the texts are near misses that must be refused, not repaired; their 0 is not
    // compared.
    QTest::newRow("no offset") << "2026-12-18T18:51:53.102" << false << qint64(0);
    QTest::newRow("blank for T") << "2026-12-18 18:51:53.102Z" << false << qint64(0);
    QTest::newRow("month 13") << "2026-13-18T18:51:53.102Z" << false << qint64(0);
    QTest::newRow("hour 24") << "2026-12-18T24:00:00.000Z" << false << qint64(0);
    QTest::newRow("short offset") << "2026-12-18T18:51:53.102+01" << false << qint64(0);
    QTest::newRow("trailing text") << "2026-12-18T18:51:53.102Zx" << false << qint64(0);
    QTest::newRow("empty fraction") << "2026-12-18T18:51:53.Z" << false << qint64(0);
}

void HistorySeedTest::times()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const QByteArray bytes = text.toLatin1();
    qint64 ms = 0;
    QCOMPARE(ValueLogText::toEpochMs(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                     &ms),
             valid);
    if (valid)
        QTEST(ms, "ms");
}

QTEST_MAIN(HistorySeedTest)
#include "tst_historyseed.moc"
