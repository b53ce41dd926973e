// A channel's history: what 12 h at 10 values a second take of memory (reserved by the
// history, and the heap's growth while it fills), an append once the history is full, a
// trace of the whole 12 h at 1920 pixels, and filling 100 histories from a value log of
// 12 h at one value a second per channel (4.32 million rows).

#include "history/ChannelHistory.h"
#include "history/ValueLogSeed.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr qint64 hourMs = 3600 * 1000;
constexpr int hours = 12;
constexpr qint64 tenPerSecond = 100; // ms between values
constexpr int logChannels = 100;

// A fixed end of time, so that a log written once serves every later run.
const qint64 endMs = QDateTime(QDate(2026, 12, 18), QTime(18, 0)).toMSecsSinceEpoch();

// A counter's whole counts, of full scale 1000, and their display values, as the channel
// scales them.
double countsAt(qint64 ms)
{
    return std::round(500.0 + 300.0 * std::sin(double(ms) * 2e-7)
                      + 20.0 * std::sin(double(ms) * 7e-4));
}

double shown(double counts)
{
    return counts / 1000.0 * 10.0;
}

void fill(ChannelHistory &history, qint64 stepMs)
{
    for (qint64 ms = endMs - hours * hourMs; ms < endMs; ms += stepMs) {
        const double counts = countsAt(ms);
        history.append(ms, counts, shown(counts), counts < 600.0 ? 1 : 2);
    }
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void HistoryMemory12h(benchmark::State &state)
{
    double reserved = 0.0;
    double heap = 0.0;
    for (auto _ : state) {
        // Taken before the history exists, so that the object itself counts as growth too.
        const std::size_t before = heapInUse();
        auto history = std::make_unique<ChannelHistory>(hours);
        fill(*history, tenPerSecond);
        // Read while the history is still alive; it is freed at the end of the round. The counters
        // report the last round.
        heap = double(heapInUse() - before);
        reserved = double(history->bytesUsed());
        benchmark::DoNotOptimize(history.get());
    }
    state.counters["reserved_bytes"] = reserved;
    state.counters["heap_bytes"] = heap;
}
BENCHMARK(HistoryMemory12h)->Unit(benchmark::kMillisecond)->Iterations(3);

void HistoryAppend(benchmark::State &state)
{
    ChannelHistory history(hours);
    fill(history, tenPerSecond);
    // The counts made beforehand, so that the row is the history's work alone.
    std::vector<double> counts(4096);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = countsAt(endMs + qint64(i) * tenPerSecond);
    qint64 ms = endMs;
    std::size_t i = 0;
    for (auto _ : state) {
        const double next = counts[i++ % counts.size()];
        history.append(ms, next, shown(next), next < 600.0 ? 1 : 2);
        ms += tenPerSecond;
    }
}
BENCHMARK(HistoryAppend);

void HistoryTrace12h(benchmark::State &state)
{
    ChannelHistory history(hours);
    fill(history, tenPerSecond);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.trace(history.oldestMs(), history.newestMs(), 1920));
}
BENCHMARK(HistoryTrace12h)->Unit(benchmark::kMicrosecond);

QByteArray channelModule(int channel)
{
    return "Mon" + QByteArray::number(channel);
}

// Ten channels to a driver: channel 37 is Counter3.Ch7.
QByteArray channelAddress(int channel)
{
    return "Counter" + QByteArray::number(channel / 10) + ".Ch" + QByteArray::number(channel % 10);
}

// The log as the monitor writes it: a header, then every second one row per channel, each
// a few milliseconds after the last, in local time with its offset.
QString writeLog()
{
    const QString folder = qEnvironmentVariableIsSet("PELUN_BENCH_WORK")
        ? qEnvironmentVariable("PELUN_BENCH_WORK")
        : QDir::tempPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("pelun-bench-counts.csv"));
    if (QFileInfo(path).size() > 0)
        return path;
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray text = "time,module,channel address,raw value,display value,level,level name\r\n";
    for (qint64 second = endMs - hours * hourMs; second < endMs; second += 1000) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(second);
        const QByteArray stamp
            = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
        for (int channel = 0; channel < logChannels; ++channel) {
            const qint64 ms = second + channel * 3;
            const double counts = countsAt(ms + channel * hourMs);
            QByteArray time = stamp;
            time.replace(20, 3, QByteArray::number(1000 + channel * 3).mid(1));
            text += time + ',' + channelModule(channel) + ',' + channelAddress(channel) + ','
                + QByteArray::number(qint64(counts)) + ','
                + QByteArray::number(shown(counts), 'g', QLocale::FloatingPointShortest) + ','
                + (counts < 600.0 ? "1,Normal" : "2,High") + "\r\n";
        }
        if (text.size() > (8 << 20)) {
            if (file.write(text) != text.size())
                return QString();
            text.clear();
        }
    }
    if (file.write(text) != text.size() || !file.flush())
        return QString();
    file.close();
    return QFile::rename(file.fileName(), path) ? path : QString();
}

void SeedFromValueLog(benchmark::State &state)
{
    const QString path = writeLog();
    if (path.isEmpty()) {
        state.SkipWithError("the value log could not be written");
        return;
    }
    for (auto _ : state) {
        // The vector owns the histories; the map holds only plain pointers to them, under the same
        // module and address texts that writeLog() writes.
        std::vector<std::unique_ptr<ChannelHistory>> histories;
        HistoryMap map;
        for (int channel = 0; channel < logChannels; ++channel) {
            histories.push_back(std::make_unique<ChannelHistory>(hours));
            map.insert({ QString::fromLatin1(channelModule(channel)),
                         QString::fromLatin1(channelAddress(channel)) },
                       histories.back().get());
        }
        QElapsedTimer timer;
        timer.start();
        const SeedReport report = seedFromValueLog(path, hours, map, endMs);
        // Only the seeding is timed, in seconds; making and freeing the hundred histories stays
        // out.
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        // All 12 * 3600 * 100 = 4320000 rows must arrive, or the time would stand for less work.
        if (report.taken != qint64(hours) * 3600 * logChannels || report.skipped != 0) {
            state.SkipWithError("the log did not seed every row");
            return;
        }
    }
    state.counters["rows"] = double(hours) * 3600 * logChannels;
}
BENCHMARK(SeedFromValueLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
