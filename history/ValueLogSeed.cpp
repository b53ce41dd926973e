/*
 * Refills the histories from the value log: it maps the file, builds a table from module and
 * address to history, halves its way to a line near the beginning of the time span and reads on
 * from there in file order. Each row is parsed, checked against the span, looked up and appended.
 * The gaps are begun after the last row, because the next value would end a gap begun earlier.
 */
#include "ValueLogSeed.h"

#include "ChannelHistory.h"
#include "ValueLogLine.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstring>
#include <string>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcHistory, "pelun.history")

namespace {

constexpr qint64 msPerHour = 3600 * 1000;
// Halving stops once this much of the file is left; the rest is read row by row.
constexpr qint64 closeEnough = 64 * 1024;
// Lines looked at from a halving point to find one with a time.
constexpr int linesToProbe = 16;

struct Target
{
    ChannelHistory *history = nullptr;
    bool taken = false;
    qint64 lastMs = 0;
};

// The key of a channel in `targets`: module and address, a NUL between them. Built into a
// reused buffer, so that looking a row up allocates nothing.
void makeKey(std::string *key, std::string_view module, std::string_view address)
{
    // The NUL keeps pairs apart that would otherwise run together, such as "ab" with "c" and "a"
    // with "bc".
    key->assign(module).push_back('\0');
    key->append(address);
}

SeedReport unreadable(const QString &path, const QString &reason)
{
    qCWarning(lcHistory).noquote()
        << QStringLiteral("Value log %1 cannot be read (%2); the histories start empty")
               .arg(path, reason);
    SeedReport report;
    report.failure = reason;
    return report;
}

const char *nextLine(const char *from, const char *end)
{
    const auto *line = static_cast<const char *>(std::memchr(from, '\n', std::size_t(end - from)));
    return line ? line + 1 : end;
}

// The start of a line at or before the first row that arrived at or after cutoffMs.
const char *firstLineFrom(const char *begin, const char *end, qint64 cutoffMs)
{
    ValueLogLine line;
    const char *low = begin;
    const char *high = end;
    // `low` stays at the file's beginning or at a row older than the cutoff, so in a log in time
    // order no wanted row lies before it.
    while (high - low > closeEnough) {
        const char *middle = low + (high - low) / 2;
        const char *probe = nextLine(middle, end);
        bool found = false;
        qint64 ms = 0;
        for (int i = 0; i < linesToProbe && probe < high && !found; ++i) {
            bool complete = false;
            const char *after = line.read(probe, end, &complete);
            found = complete && ValueLogText::toEpochMs(line.field(ValueLogLine::Time), &ms);
            if (!found)
                probe = after;
        }
        // When no probed line has a time, the upper half is dropped too: the start then comes out
        // earlier, which costs reading but loses no row.
        if (found && ms < cutoffMs)
            low = probe;
        else
            high = middle;
    }
    return low;
}

} // namespace

SeedReport seedFromValueLog(const QString &path, int hours, const HistoryMap &histories,
                            qint64 nowMs)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString());
    if (file.size() == 0)
        return {};
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return unreadable(path, file.errorString());

    std::unordered_map<std::string, Target> targets;
    std::string key;
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        // toStdString gives UTF-8, so the keys are compared byte for byte with the log's fields.
        makeKey(&key, it.key().first.toStdString(), it.key().second.toStdString());
        targets[key].history = it.value();
    }

    const qint64 cutoffMs = nowMs - qint64(hours) * msPerHour;
    const auto *begin = reinterpret_cast<const char *>(mapped);
    const char *end = begin + file.size();
    SeedReport report;
    ValueLogLine line;
    for (const char *p = firstLineFrom(begin, end, cutoffMs); p < end;) {
        bool complete = false;
        p = line.read(p, end, &complete);
        // A header's time column holds no time, so it is passed over before the checks below would
        // count it as damaged.
        if (complete && line.isHeader())
            continue;
        qint64 ms = 0;
        double value = 0.0;
        int level = 0;
        if (!complete || !ValueLogText::toEpochMs(line.field(ValueLogLine::Time), &ms)
            || !ValueLogText::toDouble(line.field(ValueLogLine::Display), &value)
            || !ValueLogText::toInt(line.field(ValueLogLine::Level), &level)) {
            ++report.skipped;
            continue;
        }
        // The start found may lie before the cutoff. A row later than `nowMs` would push the
        // history's newest time ahead, and the values to come would be held at it.
        if (ms < cutoffMs || ms > nowMs)
            continue;
        makeKey(&key, line.field(ValueLogLine::Module), line.field(ValueLogLine::ChannelAddress));
        // `find` rather than `[]`, which would add an entry without a history for a channel that
        // is not in the table.
        const auto target = targets.find(key);
        if (target == targets.end())
            continue;
        target->second.history->append(ms, ValueLogText::rawValue(line.field(ValueLogLine::Raw)),
                                       value, level);
        target->second.taken = true;
        target->second.lastMs = ms;
        ++report.taken;
    }
    for (const auto &[name, target] : targets) {
        // If the channel's last row held no finite number, a gap is open already and this call
        // leaves it as it is.
        if (target.taken)
            target.history->beginGap(target.lastMs, GapReason::NotRunning);
    }
    if (report.skipped > 0)
        qCWarning(lcHistory).noquote()
            << QStringLiteral("Value log %1: %2 damaged or foreign lines skipped")
                   .arg(path, QString::number(report.skipped));
    return report;
}
