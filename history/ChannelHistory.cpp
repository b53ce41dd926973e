/*
 * Keeps a channel's values in two tiers, recent ones singly and older ones folded into one summary
 * per time slot, with gaps in a ring of their own. append() ends an open gap, folds and forgets to
 * make room, then encodes and stores the value. Readers see both tiers as one sequence of rows,
 * summaries first, and their searches rely on times that do not step back along it. Times are
 * stored as offsets from a base held by each chunk, and raw value and level as codes that the
 * chunk's codec turns back.
 */
#include "history/ChannelHistory.h"

#include "history/TraceBuilder.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr qint64 msPerHour = 3600 * 1000;
constexpr quint32 mostCounted = (1u << 30) - 1;
// About 18.6 hours, the furthest a value may lie from its chunk's base before chunkFor moves the
// base.
constexpr qint64 mostOffsetMs = (1 << 26) - 1;
constexpr quint32 mostSlots = 0xffffffff;
constexpr int levelBound = 1 << 30;

// Display values are kept as floats: seven digits, far finer than the readout's thousandths.
float displayFloat(double value)
{
    // Converting a double beyond float's range is undefined, so 1e300 is first held at FLT_MAX.
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

qint64 slotStart(qint64 ms, qint64 slotMs)
{
    // Division rounds towards zero, so times before the epoch need one slot less. With slots of
    // 1000 ms, -1500 gives -1 - 1 = -2 and a start of -2000; a start of -1000 would lie after the
    // time and make its offset negative.
    const qint64 slot = ms / slotMs - (ms % slotMs < 0 ? 1 : 0);
    return slot * slotMs;
}

} // namespace

static_assert(sizeof(HistoryGap) == 24, "a gap is three words");

// Zero or negative hours count as one. Members are initialised in the order of their declaration,
// so keptHours has to be declared before summaries, whose capacity is computed from it.
ChannelHistory::ChannelHistory(int hours, QObject *parent)
    : QObject(parent)
    , keptHours(std::max(1, hours))
    , values(fullResolutionLimit)
    // Slots from the hour's end back to the history's start, and the two it may straddle.
    , summaries(std::size_t(keptHours) * (msPerHour / slotMs) + 2)
    , gapRing(gapLimit)
{
    static_assert(sizeof(Value) == 8, "a value is two words");
    static_assert(sizeof(Summary) == 24, "a summary is six words");
}

qint64 ChannelHistory::oldestMs() const
{
    // Starting from the newest time gives a history without rows or gaps an answer too. The front
    // gap is looked at as well, since a gap may begin before the first row.
    qint64 oldest = newest;
    if (rowCount() > 0)
        oldest = std::min(oldest, rowAt(0, RawAndLevel::Skipped).firstMs);
    if (!gapRing.isEmpty())
        oldest = std::min(oldest, gapRing.front().beginMs);
    return oldest;
}

qint64 ChannelHistory::valueMs(std::size_t index) const
{
    return values.chunkOf(index).base + values[index].offsetMs;
}

qint64 ChannelHistory::summaryStartMs(std::size_t index) const
{
    // A summary chunk's base is a slot number, not a time, so the multiplication comes after the
    // sum.
    return (summaries.chunkOf(index).base + summaries[index].slot) * slotMs;
}

void ChannelHistory::append(qint64 arrivalMs, double raw, double value, int level)
{
    // NaN and infinity are not stored. The first one opens a gap, and further ones leave it as it
    // is until a finite value ends it.
    if (!std::isfinite(value)) {
        beginGap(arrivalMs, GapReason::NoNumber);
        return;
    }
    const qint64 ms = at(arrivalMs);
    if (inGap())
        gapRing.back().endMs = ms;
    // Has to run before the chunk is chosen: it frees a place in a full ring, and folding shifts
    // which values chunkFor finds in the chunk.
    makeRoom(ms);
    Values::Chunk &chunk = chunkFor(ms);
    const float shown = displayFloat(value);
    // The codec is given the float that is stored, not the double, because decoding has only that
    // float to work from. Encoding comes before pushBack, while nextSlot() still names the place
    // this value will take.
    const RawLevelCodec::Code code = chunk.codec.encode(
        values.nextSlot(), shown, raw, std::clamp(level, -levelBound, levelBound - 1), raw / value);
    values.pushBack({ shown, quint32(ms - chunk.base), code.level, code.exception, false });
    newest = ms;
    emit changed();
}

// The chunk for a value at `ms`. Its values all lie within the last hour (makeRoom folded
// the rest), so when `ms` lies too far beyond its base, the base moves up to its oldest
// value and the offsets follow.
ChannelHistory::Values::Chunk &ChannelHistory::chunkFor(qint64 ms)
{
    Values::Chunk &chunk = values.nextChunk(ms);
    if (ms - chunk.base <= mostOffsetMs)
        return chunk;
    const std::size_t first = values.firstInNextChunk();
    // With a base of 1000 and offsets of 67,000,000 and 67,100,000, a value at offset 67,200,000
    // is too far. The base becomes 67,001,000, the offsets 0 and 100,000, and the new value gets
    // 200,000. If the chunk has no values left, the new time is the base.
    const qint64 base = first < values.size() ? valueMs(first) : ms;
    for (std::size_t i = first; i < values.size(); ++i)
        values[i].offsetMs = quint32(valueMs(i) - base);
    // Changed only after the loop, because valueMs() still needs the old base there.
    chunk.base = base;
    return chunk;
}

// As chunkFor, for a slot's number: a chunk's summaries lie within the kept hours.
ChannelHistory::Summaries::Chunk &ChannelHistory::summaryChunkFor(qint64 slot)
{
    Summaries::Chunk &chunk = summaries.nextChunk(slot);
    if (slot - chunk.base <= qint64(mostSlots))
        return chunk;
    const std::size_t first = summaries.firstInNextChunk();
    const qint64 base = first < summaries.size() ? chunk.base + summaries[first].slot : slot;
    for (std::size_t i = first; i < summaries.size(); ++i)
        summaries[i].slot = quint32(chunk.base + summaries[i].slot - base);
    chunk.base = base;
    return chunk;
}

void ChannelHistory::beginGap(qint64 atMs, GapReason reason)
{
    // A gap that is already open keeps its beginning and its first reason.
    if (inGap())
        return;
    const qint64 ms = at(atMs);
    // Values are folded only to make room for the next one, so the newest is never folded.
    if (!values.isEmpty())
        values[values.size() - 1].gapAfter = true;
    if (gapRing.isFull())
        gapRing.popFront();
    gapRing.pushBack({ ms, HistoryGap::open, reason });
    newest = ms;
    emit changed();
}

void ChannelHistory::makeRoom(qint64 nowMs)
{
    // Values leave from the oldest end, either because the ring is full or because they have aged
    // out of full resolution; after a long silence that can be all of them.
    while (!values.isEmpty() && (values.isFull() || valueMs(0) < nowMs - fullResolutionMs))
        fold();
    // Follows the folding, so a value folded into a summary that is already older than the kept
    // hours goes in the same call.
    forget(nowMs);
}

void ChannelHistory::fold()
{
    const Value value = values[0];
    const Values::Chunk &from = values.chunkOf(0);
    const qint64 ms = from.base + value.offsetMs;
    double raw = 0.0;
    qint32 level = 0;
    from.codec.decode(values.slotOf(0), value.value, { value.levelCode, bool(value.exception) },
                      &raw, &level);
    const qint64 start = slotStart(ms, slotMs);
    const auto offset = quint32(ms - start);
    const qint64 slot = start / slotMs;
    const bool gapAfter = value.gapAfter;
    // Values are folded oldest first, so only the last summary can belong to the same slot.
    if (!summaries.isEmpty() && summaryStartMs(summaries.size() - 1) == start) {
        const std::size_t last = summaries.size() - 1;
        Summary &summary = summaries[last];
        Summaries::Chunk &chunk = summaries.chunkOf(last);
        // The summary's place is about to be encoded again for the newer value, so the exception
        // held for its earlier code goes first.
        if (summary.exception)
            chunk.codec.dropException(summaries.slotOf(last));
        const RawLevelCodec::Code code = chunk.codec.encode(summaries.slotOf(last), value.value,
                                                            raw, level, from.codec.learnedRatio());
        // Values 4, 9 and 6 in one slot leave min 4, max 9, last 6 and count 3; the raw value and
        // level kept are those of the 6.
        summary.min = std::min(summary.min, value.value);
        summary.max = std::max(summary.max, value.value);
        summary.last = value.value;
        summary.levelCode = code.level;
        summary.exception = code.exception;
        // The count stays at its limit instead of running past it.
        if (summary.count < mostCounted)
            ++summary.count;
        // Stays set once a folded value had a gap after it, even when later values of the same
        // slot follow that gap.
        summary.gapAfter = summary.gapAfter || gapAfter;
        summary.lastOffsetMs = offset;
    } else {
        if (summaries.isFull())
            summaries.popFront();
        Summaries::Chunk &chunk = summaryChunkFor(slot);
        const RawLevelCodec::Code code = chunk.codec.encode(summaries.nextSlot(), value.value, raw,
                                                            level, from.codec.learnedRatio());
        // A new summary stands for one value, so min, max and last are equal, and so are the first
        // and last offsets.
        summaries.pushBack({ quint32(slot - chunk.base), value.value, value.value, value.value,
                             offset, offset, code.level, 1, code.exception, gapAfter });
    }
    // Comes last, since the code above still reads the front value's slot and its chunk's codec.
    values.popFront();
}

void ChannelHistory::forget(qint64 nowMs)
{
    const qint64 cutoff = nowMs - keptHours * msPerHour;
    // A summary goes only when its last value is too old. With 2 hours kept and the time at
    // 10:00:00, one ending at 07:59:59 is dropped and one ending at 08:00:00 stays.
    while (!summaries.isEmpty() && summaryStartMs(0) + summaries[0].lastOffsetMs < cutoff)
        summaries.popFront();
    while (!gapRing.isEmpty() && gapRing.front().endMs < cutoff)
        gapRing.popFront();
}

HistoryRow ChannelHistory::rowAt(std::size_t index, RawAndLevel rawAndLevel) const
{
    HistoryRow row;
    // Rows count through the summaries and on into the values: with 100 summaries, row 103 is
    // values[3]. When decoding is skipped, the raw value and level keep the row's defaults.
    if (index < summaries.size()) {
        const Summary &summary = summaries[index];
        const qint64 start = summaryStartMs(index);
        row.firstMs = start + summary.firstOffsetMs;
        row.lastMs = start + summary.lastOffsetMs;
        if (rawAndLevel == RawAndLevel::Decoded)
            summaries.chunkOf(index).codec.decode(summaries.slotOf(index), summary.last,
                                                  { summary.levelCode, bool(summary.exception) },
                                                  &row.lastRaw, &row.level);
        row.min = summary.min;
        row.max = summary.max;
        row.last = summary.last;
        row.count = summary.count;
        row.summary = true;
        row.gapAfter = summary.gapAfter;
        return row;
    }
    const std::size_t i = index - summaries.size();
    const Value &value = values[i];
    row.firstMs = row.lastMs = valueMs(i);
    if (rawAndLevel == RawAndLevel::Decoded)
        values.chunkOf(i).codec.decode(values.slotOf(i), value.value,
                                       { value.levelCode, bool(value.exception) }, &row.lastRaw,
                                       &row.level);
    row.min = row.max = row.last = value.value;
    row.gapAfter = value.gapAfter;
    return row;
}

std::size_t ChannelHistory::firstRowEndingFrom(qint64 ms) const
{
    // Compares last times, so a summary from 1000 to 1900 is found for 1500. The values are
    // searched only when all summaries end earlier; with no match there either, the result is the
    // number of rows.
    const std::size_t summary = summaries.firstNotBefore(
        [this, ms](std::size_t i) { return summaryStartMs(i) + summaries[i].lastOffsetMs < ms; });
    if (summary < summaries.size())
        return summary;
    return summaries.size()
        + values.firstNotBefore([this, ms](std::size_t i) { return valueMs(i) < ms; });
}

std::size_t ChannelHistory::firstRowStartingAfter(qint64 ms) const
{
    // Compares first times, so a summary that begins by `ms` and runs past it still counts as
    // inside the span.
    const std::size_t summary = summaries.firstNotBefore(
        [this, ms](std::size_t i) { return summaryStartMs(i) + summaries[i].firstOffsetMs <= ms; });
    if (summary < summaries.size())
        return summary;
    return summaries.size()
        + values.firstNotBefore([this, ms](std::size_t i) { return valueMs(i) <= ms; });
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
    // Searching by end time also finds a gap that began before the span and reaches into it.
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
    // One row on either side of the span goes to the builder too: for rows 10 to 19 inside, first
    // is 10 and end is 20, so rows 9 to 20 are added. Both ends are held within the rows there
    // are.
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(end + 1, rowCount());
    // The minimum keeps the unsigned subtraction from wrapping when `fromMs` lies after `toMs` and
    // first exceeds end.
    TraceBuilder builder(fromMs, toMs, pixelWidth, qsizetype(end - std::min(first, end)));
    if (from >= to)
        return {};
    bool gapBefore = false;
    for (std::size_t i = from; i < to; ++i) {
        const HistoryRow row = rowAt(i, RawAndLevel::Skipped);
        builder.add(row, gapBefore);
        // A gap is recorded on the row before it, so it is carried over to the next row's add().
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
