#include "FuzzCheck.h"
#include "history/ChannelHistory.h"
#include "history/ValueLogSeed.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 2026-12-18T18:00:00Z; the seeds' rows are of the hours before.
constexpr qint64 now = 1797616800000;
constexpr int hours = 12;
constexpr std::size_t settingBytes = 4;

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameRows(const QVector<HistoryRow> &a, const QVector<HistoryRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const HistoryRow &x = a.at(i);
        const HistoryRow &y = b.at(i);
        if (x.firstMs != y.firstMs || x.lastMs != y.lastMs || !sameDouble(x.lastRaw, y.lastRaw)
            || x.min != y.min || x.max != y.max || x.last != y.last || x.level != y.level
            || x.count != y.count || x.summary != y.summary || x.gapAfter != y.gapAfter)
            return false;
    }
    return true;
}

// Two channels, one with a name that the log writes in quotes.
struct Histories
{
    ChannelHistory plain { hours };
    ChannelHistory quoted { hours };
    HistoryMap map()
    {
        return { { { QStringLiteral("M"), QStringLiteral("d.c") }, &plain },
                 { { QStringLiteral("Fast, \"A\" one"), QStringLiteral("C.h") }, &quoted } };
    }
};

// What a history must hold whatever the log was: rows of the window, in time order. Their
// values are at most as many as were taken: a row whose value is no finite number is a gap.
qint64 checkedValues(const ChannelHistory &history)
{
    qint64 values = 0;
    qint64 previous = now - qint64(hours) * 3600 * 1000;
    for (const HistoryRow &row : history.rows(0, now)) {
        FUZZ_CHECK(row.firstMs >= previous && row.firstMs <= row.lastMs && row.lastMs <= now);
        previous = row.lastMs;
        values += row.count;
    }
    return values;
}

// The quick way to a record's time gives what reading the whole record gives, and the same
// record boundaries.
void checkTimesAgainstRecords(const QString &path, const ValueLogReading &reading)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    const qint64 size = ::lseek(fd, 0, SEEK_END);
    ValueLogRecords whole(fd, 0, size, reading);
    ValueLogRecords quick(fd, 0, size, reading);
    bool complete = false;
    bool timed = false;
    qint64 ms = 0;
    while (whole.next(&complete)) {
        qint64 wholeMs = 0;
        const bool wholeTimed
            = complete && ValueLogText::toEpochMs(whole.line().field(ValueLogLine::Time), &wholeMs);
        FUZZ_CHECK(quick.nextTime(&timed, &ms));
        FUZZ_CHECK(timed == wholeTimed && (!timed || ms == wholeMs));
        FUZZ_CHECK(quick.recordEnd() == whole.recordEnd());
    }
    FUZZ_CHECK(!quick.nextTime(&timed, &ms));
    ::close(fd);
}

// Each input is a value log after four bytes that choose how it is read: the longest record,
// a small piece size, and when and where the file is cut while it is read. Read in pieces of
// 64 KiB and in tiny pieces, with the same longest record, the log must load the same, to
// the bit, and its records' times read quickly must be those read whole; cut while it is
// read, it must load a history that is still in order.
class ValueLogRig
{
public:
    void run(const std::uint8_t *data, std::size_t size)
    {
        if (size < settingBytes)
            return;
        ValueLogReading large;
        large.longestRecord = 16 + qint64(data[0]) * 4;
        ValueLogReading tiny = large;
        tiny.chunkBytes = 1 + data[1] % 64;
        const char *text = reinterpret_cast<const char *>(data + settingBytes);
        const auto length = qint64(size - settingBytes);

        write(text, length);
        Histories a;
        const SeedReport first = seedFromValueLog(path, hours, a.map(), now, large);
        write(text, length);
        Histories b;
        const SeedReport second = seedFromValueLog(path, hours, b.map(), now, tiny);
        FUZZ_CHECK(first.taken == second.taken && first.skipped == second.skipped);
        FUZZ_CHECK(first.failure.isEmpty() && second.failure.isEmpty());
        FUZZ_CHECK(sameRows(a.plain.rows(0, now), b.plain.rows(0, now)));
        FUZZ_CHECK(sameRows(a.quoted.rows(0, now), b.quoted.rows(0, now)));
        FUZZ_CHECK(a.plain.gaps(0, now).size() == b.plain.gaps(0, now).size());
        FUZZ_CHECK(checkedValues(a.plain) + checkedValues(a.quoted) <= first.taken);
        checkTimesAgainstRecords(path, tiny);

        write(text, length);
        ValueLogReading cut = tiny;
        cut.afterRead
            = [this, reads = 0, when = data[2] % 8, at = length * data[3] / 255]() mutable {
                  if (reads++ == when)
                      QFile::resize(path, at);
              };
        Histories c;
        const SeedReport third = seedFromValueLog(path, hours, c.map(), now, cut);
        FUZZ_CHECK(checkedValues(c.plain) + checkedValues(c.quoted) <= third.taken);
    }

private:
    void write(const char *text, qint64 length)
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(text, length) == length);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.csv"));
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The count of damaged lines, told at every input, would drown the fuzzer's report.
    QLoggingCategory::setFilterRules(QStringLiteral("pelun.history.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ValueLogRig rig;
    rig.run(data, size);
    return 0;
}
