#include "history/ChannelHistory.h"

#include "history/TraceBuilder.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr qint64 msPerHour = 3600 * 1000;
constexpr quint32 mostCounted = 0x7fffffff;
constexpr int levelBound = 1 << 30;

// Display values are kept as floats: seven digits, far finer than the readout's thousandths.
float displayFloat(double value)
{
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

qint64 slotStart(qint64 ms, qint64 slotMs)
{
    const qint64 slot = ms / slotMs - (ms % slotMs < 0 ? 1 : 0);
    return slot * slotMs;
}

} // namespace

static_assert(sizeof(HistoryGap) == 24, "a gap is three words");

ChannelHistory::ChannelHistory(int hours, QObject *parent)
    : QObject(parent)
    , keptHours(std::max(1, hours))
    , values(fullResolutionLimit)
    // Slots from the hour's end back to the history's start, and the two it may straddle.
    , summaries(std::size_t(keptHours) * (msPerHour / slotMs) + 2)
    , gapRing(gapLimit)
{
    static_assert(sizeof(Value) == 24, "a value is three words");
    static_assert(sizeof(Summary) == 40, "a summary is five words");
}

qint64 ChannelHistory::oldestMs() const
{
    qint64 oldest = newest;
    if (rowCount() > 0)
        oldest = std::min(oldest, rowAt(0).firstMs);
    if (!gapRing.isEmpty())
        oldest = std::min(oldest, gapRing.front().beginMs);
    return oldest;
}

void ChannelHistory::append(qint64 arrivalMs, double raw, double value, int level)
{
    if (!std::isfinite(value)) {
        beginGap(arrivalMs, GapReason::NoNumber);
        return;
    }
    const qint64 ms = at(arrivalMs);
    if (inGap())
        gapRing.back().endMs = ms;
    makeRoom(ms);
    values.pushBack(
        { ms, raw, displayFloat(value), std::clamp(level, -levelBound, levelBound - 1), false });
    newest = ms;
    emit changed();
}

void ChannelHistory::beginGap(qint64 atMs, GapReason reason)
{
    if (inGap())
        return;
    const qint64 ms = at(atMs);
    // Values are folded only to make room for the next one, so the newest is never folded.
    if (!values.isEmpty())
        values.back().gapAfter = true;
    if (gapRing.isFull())
        gapRing.popFront();
    gapRing.pushBack({ ms, HistoryGap::open, reason });
    newest = ms;
    emit changed();
}

void ChannelHistory::makeRoom(qint64 nowMs)
{
    while (!values.isEmpty() && (values.isFull() || values.front().ms < nowMs - fullResolutionMs))
        fold();
    forget(nowMs);
}

void ChannelHistory::fold()
{
    const Value &value = values.front();
    const qint64 start = slotStart(value.ms, slotMs);
    const auto offset = quint16(value.ms - start);
    const bool gapAfter = value.gapAfter;
    if (!summaries.isEmpty() && summaries.back().startMs == start) {
        Summary &summary = summaries.back();
        summary.lastRaw = value.raw;
        summary.min = std::min(summary.min, value.value);
        summary.max = std::max(summary.max, value.value);
        summary.last = value.value;
        summary.level = value.level;
        if (summary.count < mostCounted)
            ++summary.count;
        summary.gapAfter = summary.gapAfter || gapAfter;
        summary.lastOffsetMs = offset;
    } else {
        if (summaries.isFull())
            summaries.popFront();
        summaries.pushBack({ start, value.raw, value.value, value.value, value.value, value.level,
                             1, gapAfter, offset, offset });
    }
    values.popFront();
}

void ChannelHistory::forget(qint64 nowMs)
{
    const qint64 cutoff = nowMs - keptHours * msPerHour;
    while (!summaries.isEmpty()
           && summaries.front().startMs + summaries.front().lastOffsetMs < cutoff)
        summaries.popFront();
    while (!gapRing.isEmpty() && gapRing.front().endMs < cutoff)
        gapRing.popFront();
}

HistoryRow ChannelHistory::rowAt(std::size_t index) const
{
    HistoryRow row;
    if (index < summaries.size()) {
        const Summary &summary = summaries[index];
        row.firstMs = summary.startMs + summary.firstOffsetMs;
        row.lastMs = summary.startMs + summary.lastOffsetMs;
        row.lastRaw = summary.lastRaw;
        row.min = summary.min;
        row.max = summary.max;
        row.last = summary.last;
        row.level = summary.level;
        row.count = summary.count;
        row.summary = true;
        row.gapAfter = summary.gapAfter;
        return row;
    }
    const Value &value = values[index - summaries.size()];
    row.firstMs = row.lastMs = value.ms;
    row.lastRaw = value.raw;
    row.min = row.max = row.last = value.value;
    row.level = value.level;
    row.gapAfter = value.gapAfter;
    return row;
}

std::size_t ChannelHistory::firstRowEndingFrom(qint64 ms) const
{
    const std::size_t summary = summaries.firstNotBefore(
        [ms](const Summary &s) { return s.startMs + s.lastOffsetMs < ms; });
    if (summary < summaries.size())
        return summary;
    return summaries.size() + values.firstNotBefore([ms](const Value &v) { return v.ms < ms; });
}

std::size_t ChannelHistory::firstRowStartingAfter(qint64 ms) const
{
    const std::size_t summary = summaries.firstNotBefore(
        [ms](const Summary &s) { return s.startMs + s.firstOffsetMs <= ms; });
    if (summary < summaries.size())
        return summary;
    return summaries.size() + values.firstNotBefore([ms](const Value &v) { return v.ms <= ms; });
}

QVector<HistoryRow> ChannelHistory::rows(qint64 fromMs, qint64 toMs) const
{
    QVector<HistoryRow> kept;
    const std::size_t end = firstRowStartingAfter(toMs);
    for (std::size_t i = firstRowEndingFrom(fromMs); i < end; ++i)
        kept.append(rowAt(i));
    return kept;
}

QVector<HistoryGap> ChannelHistory::gaps(qint64 fromMs, qint64 toMs) const
{
    QVector<HistoryGap> overlapping;
    for (std::size_t i
         = gapRing.firstNotBefore([fromMs](const HistoryGap &gap) { return gap.endMs < fromMs; });
         i < gapRing.size() && gapRing[i].beginMs <= toMs; ++i)
        overlapping.append(gapRing[i]);
    return overlapping;
}

QVector<TracePoint> ChannelHistory::trace(qint64 fromMs, qint64 toMs, int pixelWidth) const
{
    const std::size_t first = firstRowEndingFrom(fromMs);
    const std::size_t end = firstRowStartingAfter(toMs);
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(end + 1, rowCount());
    TraceBuilder builder(fromMs, toMs, pixelWidth, qsizetype(end - std::min(first, end)));
    if (from >= to)
        return {};
    bool gapBefore = false;
    for (std::size_t i = from; i < to; ++i) {
        const HistoryRow row = rowAt(i);
        builder.add(row, gapBefore);
        gapBefore = row.gapAfter;
    }
    return builder.take();
}

qint64 ChannelHistory::bytesUsed() const
{
    const std::size_t bytes = sizeof(*this) + values.bytesReserved() + summaries.bytesReserved()
        + gapRing.bytesReserved();
    return qint64(bytes);
}
