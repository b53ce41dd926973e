#include "history/ValueLogSeed.h"

#include "history/ChannelHistory.h"
#include "history/ValueLogStretches.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHistory, "pelun.history")

namespace {

constexpr qint64 msPerHour = 3600 * 1000;

struct Target
{
    ChannelHistory *history = nullptr;
    bool taken = false;
    qint64 lastMs = 0;
};
using Targets = std::unordered_map<std::string, Target>;

// The key of a channel in `Targets`: module and address, a NUL between them. Built into a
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

struct Row
{
    qint64 ms = 0;
    Target *target = nullptr;
    double raw = 0.0;
    double value = 0.0;
    int level = 0;
};

// The rows of one stretch that belong to a history and to the time span, in file order.
class StretchRows
{
public:
    StretchRows(int fd, const ValueLogStretch &stretch, const ValueLogReading &reading,
                qint64 fromMs, qint64 toMs)
        : records(fd, stretch.begin, stretch.end, reading)
        , fromMs(fromMs)
        , toMs(toMs)
    {
    }

    // False at the stretch's end. Damaged or foreign lines are counted in `skipped`.
    bool next(Targets *targets, Row *row, qint64 *skipped)
    {
        bool complete = false;
        while (records.next(&complete)) {
            const ValueLogLine &line = records.line();
            if (complete && line.isHeader())
                continue;
            if (!complete || !ValueLogText::toEpochMs(line.field(ValueLogLine::Time), &row->ms)
                || !ValueLogText::toDouble(line.field(ValueLogLine::Display), &row->value)
                || !ValueLogText::toInt(line.field(ValueLogLine::Level), &row->level)) {
                ++*skipped;
                continue;
            }
            if (row->ms < fromMs || row->ms > toMs)
                continue;
            makeKey(&key, line.field(ValueLogLine::Module),
                    line.field(ValueLogLine::ChannelAddress));
            const auto target = targets->find(key);
            if (target == targets->end())
                continue;
            row->target = &target->second;
            row->raw = ValueLogText::rawValue(line.field(ValueLogLine::Raw));
            return true;
        }
        return false;
    }

private:
    ValueLogRecords records;
    const qint64 fromMs;
    const qint64 toMs;
    std::string key;
};

// Appends the rows of all stretches to their histories in time order, merging the stretches
// (rows of one time, file order).
qint64 mergeInto(int fd, const std::vector<ValueLogStretch> &stretches,
                 const ValueLogReading &reading, qint64 fromMs, qint64 toMs, Targets *targets,
                 qint64 *skipped)
{
    std::vector<std::unique_ptr<StretchRows>> sources;
    std::vector<Row> heads(stretches.size());
    using Next = std::pair<qint64, std::size_t>; // a head's time and its source
    std::priority_queue<Next, std::vector<Next>, std::greater<>> order;
    for (const ValueLogStretch &stretch : stretches) {
        sources.push_back(std::make_unique<StretchRows>(fd, stretch, reading, fromMs, toMs));
        const std::size_t i = sources.size() - 1;
        if (sources[i]->next(targets, &heads[i], skipped))
            order.push({ heads[i].ms, i });
    }
    qint64 taken = 0;
    while (!order.empty()) {
        const std::size_t i = order.top().second;
        order.pop();
        // A source goes on without the queue while its rows come first, which is all of
        // them in a log whose clock never went back.
        for (;;) {
            const Row &row = heads[i];
            row.target->history->append(row.ms, row.raw, row.value, row.level);
            row.target->taken = true;
            row.target->lastMs = row.ms;
            ++taken;
            if (!sources[i]->next(targets, &heads[i], skipped))
                break;
            const Next next { heads[i].ms, i };
            if (!order.empty() && order.top() < next) {
                order.push(next);
                break;
            }
        }
    }
    return taken;
}

class OpenFile
{
public:
    explicit OpenFile(const QString &path)
        // Not blocking: opening a pipe without a writer would wait for one for ever.
        : fd(::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    const int fd;
};

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SeedReport seedFromValueLog(const QString &path, int hours, const HistoryMap &histories,
                            qint64 nowMs, const ValueLogReading &reading)
{
    const OpenFile file(path);
    if (file.fd < 0 && errno == ENOENT)
        return {};
    if (file.fd < 0)
        return unreadable(path, systemReason());
    struct stat status = {};
    if (::fstat(file.fd, &status) != 0)
        return unreadable(path, systemReason());
    if (!S_ISREG(status.st_mode))
        return unreadable(path, QStringLiteral("it is no regular file"));
    if (status.st_size == 0)
        return {};

    Targets targets;
    std::string key;
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        makeKey(&key, it.key().first.toStdString(), it.key().second.toStdString());
        targets[key].history = it.value();
    }

    const qint64 cutoffMs = nowMs - qint64(hours) * msPerHour;
    // Only what the log held when it was opened is read: a log that grows meanwhile (another
    // monitor writing it) cannot keep the loading going.
    const std::vector<ValueLogStretch> stretches
        = valueLogStretches(file.fd, status.st_size, cutoffMs, nowMs, reading);
    SeedReport report;
    report.taken
        = mergeInto(file.fd, stretches, reading, cutoffMs, nowMs, &targets, &report.skipped);
    for (const auto &[name, target] : targets) {
        if (target.taken)
            target.history->beginGap(target.lastMs, GapReason::NotRunning);
    }
    if (report.skipped > 0)
        qCWarning(lcHistory).noquote()
            << QStringLiteral("Value log %1: %2 damaged or foreign lines skipped")
                   .arg(path, QString::number(report.skipped));
    return report;
}
