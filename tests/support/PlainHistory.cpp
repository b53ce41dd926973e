/*
 * Keeps recent values as single rows and folds older ones into one summary per time slot, with the
 * gaps in a list of their own. append() closes an open gap, folds, drops what is too old and then
 * adds the row; beginGap() opens a gap. Both move times up to `newest`, which keeps rows and gaps
 * in time order, and the queries rely on that order when they scan the summaries followed by the
 * values.
 */
#include "PlainHistory.h"

#include "history/ChannelHistory.h"
#include "history/TraceBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr qint64 hourMs = 3600 * 1000;
constexpr std::size_t valueLimit = ChannelHistory::fullResolutionLimit;

// Rounds down to the start of the slot, for negative times too, where plain division would round
// towards zero: with slots of 10000 ms, -1 belongs to -10000, not 0.
qint64 slotOf(qint64 ms)
{
    const qint64 slot = ChannelHistory::slotMs;
    return (ms / slot - (ms % slot < 0 ? 1 : 0)) * slot;
}

} // namespace

PlainHistory::PlainHistory(int hours)
    : keptHours(std::max(1, hours))
{
}

void PlainHistory::append(qint64 arrivalMs, double raw, double value, int level)
{
    // NaN and the infinities are not stored: they open a gap, which the next finite value closes.
    if (!std::isfinite(value)) {
        beginGap(arrivalMs, GapReason::NoNumber);
        return;
    }
    // A late arrival takes the newest time seen: 4800 after 5000 is stored as 5000.
    const qint64 ms = std::max(arrivalMs, newest);
    if (inGap())
        gapList.back().endMs = ms;
    // Folds the oldest values while the queue is full or they are more than an hour old; one of
    // exactly an hour stays.
    while (!values.empty() && (values.size() == valueLimit || values.front().firstMs < ms - hourMs))
        fold();
    // Checked after folding, so fresh summaries are held to the limit as well. At least one hour
    // is kept, so no row left in `values` can be older than the cutoff. Nothing expires between
    // appends.
    const qint64 cutoff = ms - keptHours * hourMs;
    while (!summaries.empty() && summaries.front().lastMs < cutoff)
        summaries.pop_front();
    while (!gapList.empty() && gapList.front().endMs < cutoff)
        gapList.pop_front();
    HistoryRow row;
    row.firstMs = row.lastMs = ms;
    row.lastRaw = raw;
    // A finite double can exceed the float range: 1e300 is stored as FLT_MAX rather than as
    // infinity. `lastRaw` keeps the unclamped raw number.
    row.min = row.max = row.last = float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
    row.level = std::clamp(level, -(1 << 30), (1 << 30) - 1);
    values.push_back(row);
    newest = ms;
}

void PlainHistory::beginGap(qint64 atMs, GapReason reason)
{
    // A gap already open keeps its first start and reason.
    if (inGap())
        return;
    const qint64 ms = std::max(atMs, newest);
    // Marks where the trace breaks. The queue is empty only before the first append, since
    // append() folds before it adds its row.
    if (!values.empty())
        values.back().gapAfter = true;
    if (gapList.size() == std::size_t(ChannelHistory::gapLimit))
        gapList.pop_front();
    gapList.push_back({ ms, HistoryGap::open, reason });
    newest = ms;
}

void PlainHistory::fold()
{
    const HistoryRow value = values.front();
    values.pop_front();
    // A value of the same slot widens the summary's minimum and maximum and replaces its last
    // value and level. One gap after any of its values marks the whole summary.
    if (!summaries.empty() && slotOf(summaries.back().firstMs) == slotOf(value.firstMs)) {
        HistoryRow &summary = summaries.back();
        summary.lastMs = value.lastMs;
        summary.lastRaw = value.lastRaw;
        summary.min = std::min(summary.min, value.min);
        summary.max = std::max(summary.max, value.max);
        summary.last = value.last;
        summary.level = value.level;
        ++summary.count;
        summary.gapAfter = summary.gapAfter || value.gapAfter;
        return;
    }
    // The limit is the number of slots in the kept hours plus two: 362 for one hour of 10 s slots.
    if (summaries.size() == std::size_t(keptHours) * (hourMs / ChannelHistory::slotMs) + 2)
        summaries.pop_front();
    HistoryRow summary = value;
    summary.summary = true;
    summaries.push_back(summary);
}

std::vector<HistoryRow> PlainHistory::all() const
{
    std::vector<HistoryRow> rows(summaries.cbegin(), summaries.cend());
    rows.insert(rows.end(), values.cbegin(), values.cend());
    return rows;
}

QVector<HistoryRow> PlainHistory::rows(qint64 fromMs, qint64 toMs) const
{
    QVector<HistoryRow> kept;
    for (const HistoryRow &row : all()) {
        // Both ends are inclusive, and a summary that only partly overlaps the range is returned
        // whole.
        if (row.lastMs >= fromMs && row.firstMs <= toMs)
            kept.append(row);
    }
    return kept;
}

QVector<HistoryGap> PlainHistory::gaps(qint64 fromMs, qint64 toMs) const
{
    QVector<HistoryGap> overlapping;
    for (const HistoryGap &gap : gapList) {
        if (gap.endMs >= fromMs && gap.beginMs <= toMs)
            overlapping.append(gap);
    }
    return overlapping;
}

QVector<TracePoint> PlainHistory::trace(qint64 fromMs, qint64 toMs, int pixelWidth) const
{
    const std::vector<HistoryRow> rows = all();
    // As the rows are in time order, these counts serve as indexes: `first` is the first row that
    // reaches the range, `end` the one after the last that starts in it.
    const auto first
        = std::size_t(std::count_if(rows.cbegin(), rows.cend(), [fromMs](const HistoryRow &row) {
              return row.lastMs < fromMs;
          }));
    const auto end = std::size_t(std::count_if(
        rows.cbegin(), rows.cend(), [toMs](const HistoryRow &row) { return row.firstMs <= toMs; }));
    // The row just before and just after the range come too.
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(end + 1, rows.size());
    // With `first` 3 and `end` 7 of 10 rows, the builder is told 4 but is given rows 2 to 7,
    // neighbours included. The min keeps the unsigned subtraction from wrapping when the range is
    // reversed.
    TraceBuilder builder(fromMs, toMs, pixelWidth, qsizetype(end - std::min(first, end)));
    if (from >= to)
        return {};
    bool gapBefore = false;
    for (std::size_t i = from; i < to; ++i) {
        builder.add(rows[i], gapBefore);
        gapBefore = rows[i].gapAfter;
    }
    return builder.take();
}
