#pragma once

#include "history/ChunkQueue.h"
#include "history/HistoryRecords.h"
#include "history/Ring.h"

#include <QObject>
#include <QVector>

// What one channel measured over the last hours: the values of the last hour one by one,
// older ones as the lowest, highest and last value of each 10 s slot, and the gaps, when
// the channel had no values (not logged in, stale, error answers). Memory is bounded: a value
// takes 8 bytes and a slot 24, in chunks that come and go with them (see ChunkQueue), each
// chunk working its raw values and levels back from the display values (RawLevelCodec), so a
// channel at 10 values a second takes about 0.39 MiB for 12 hours however long it runs.
// Raw values that do not come back bit for bit are kept beside their chunk, 16 bytes each:
// no channel takes more than 1.25 MiB, whatever its rate, its raw values and its gaps.
//
// The channel's code appends each value as it takes it and begins a gap when the value
// stops being current; trend windows read it for drawing and export and follow `changed`.
// Whether a gap follows a value is kept with the value (and its summary), so the line breaks
// there even once the oldest gaps have given way to newer ones. Arrival times never go back
// within a history: a value or gap that arrives earlier than
// the newest one (a clock set back) is kept at the newest one's time.
class ChannelHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 fullResolutionMs = 3600 * 1000;
    static constexpr qint64 slotMs = 10 * 1000;
    // One hour at 10 values a second; a faster channel keeps its last 36 000 values one by
    // one, and older ones in slots.
    static constexpr int fullResolutionLimit = 36000;
    static constexpr int gapLimit = 8192;

    explicit ChannelHistory(int hours, QObject *parent = nullptr);

    int hours() const { return keptHours; }

    // raw: the value as the channel sent it; value: on the display scale, where full scale
    // reads 10; level: the number of the level that holds it, 0 for none. A value that is
    // not a finite number is no point on a trace: it begins a gap instead.
    void append(qint64 arrivalMs, double raw, double value, int level);
    // Begins a gap, unless one is open already; the next value ends it.
    void beginGap(qint64 atMs, GapReason reason);

    bool isEmpty() const { return summaries.isEmpty() && values.isEmpty() && gapRing.isEmpty(); }
    // The oldest and newest time kept, values and gap beginnings both; 0 when empty.
    qint64 oldestMs() const;
    qint64 newestMs() const { return newest; }
    bool inGap() const { return !gapRing.isEmpty() && gapRing.back().isOpen(); }

    // What is kept between the two times (both included), oldest first: summaries, then
    // single values. A summary counts when any part of its span lies in the range.
    QVector<HistoryRow> rows(qint64 fromMs, qint64 toMs) const;
    // The gaps that overlap the range (an open gap reaches to the end of time).
    QVector<HistoryGap> gaps(qint64 fromMs, qint64 toMs) const;
    // What a trace `pixelWidth` pixels wide draws of the range: see TraceBuilder. The row
    // just before and just after the range come too, so that the line runs to the edges.
    QVector<TracePoint> trace(qint64 fromMs, qint64 toMs, int pixelWidth) const;

    // What the history has reserved for its records, and itself.
    qint64 bytesUsed() const;

signals:
    // A value was appended or a gap begun.
    void changed();

private:
    // A value in 8 bytes: its time from its chunk's base, its display value, and its raw
    // value and level in its chunk's codec.
    struct Value
    {
        float value;
        quint32 offsetMs : 26; // 18.6 h: the chunk's base moves up before the offsets overflow
        quint32 levelCode : 4;
        quint32 exception : 1;
        quint32 gapAfter : 1;
    };
    // A 10 s slot in 24 bytes; its last value's raw value and level in its chunk's codec.
    struct Summary
    {
        quint32 slot; // the slot's number (its start / slotMs) from its chunk's base
        float min;
        float max;
        float last;
        quint32 firstOffsetMs : 14; // from the slot's start
        quint32 lastOffsetMs : 14;
        quint32 levelCode : 4;
        quint32 count : 30;
        quint32 exception : 1;
        quint32 gapAfter : 1; // a gap began after one of its values
    };
    using Values = ChunkQueue<Value, 512>;
    using Summaries = ChunkQueue<Summary, 256>;

    qint64 at(qint64 ms) const { return std::max(ms, newest); }
    void makeRoom(qint64 nowMs);
    Values::Chunk &chunkFor(qint64 ms);
    Summaries::Chunk &summaryChunkFor(qint64 slot);
    void fold();
    void forget(qint64 nowMs);

    // The rows of summaries and values as one sequence, summaries first.
    std::size_t rowCount() const { return summaries.size() + values.size(); }
    // A trace draws neither raw values nor levels, so it need not work them back.
    enum class RawAndLevel { Decoded, Skipped };
    HistoryRow rowAt(std::size_t index, RawAndLevel rawAndLevel = RawAndLevel::Decoded) const;
    qint64 valueMs(std::size_t index) const;
    qint64 summaryStartMs(std::size_t index) const;
    std::size_t firstRowEndingFrom(qint64 ms) const;
    std::size_t firstRowStartingAfter(qint64 ms) const;

    const int keptHours;
    Values values;
    Summaries summaries;
    Ring<HistoryGap> gapRing;
    qint64 newest = 0;
};
