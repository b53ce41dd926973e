#pragma once

#include "history/HistoryRecords.h"

#include <QVector>

#include <deque>

// A channel's history kept the plain way, every value and summary as a whole `HistoryRow`
// in a queue: what `ChannelHistory` must give back from its packed records, row for row.
class PlainHistory
{
public:
    explicit PlainHistory(int hours);

    void append(qint64 arrivalMs, double raw, double value, int level);
    void beginGap(qint64 atMs, GapReason reason);

    QVector<HistoryRow> rows(qint64 fromMs, qint64 toMs) const;
    QVector<HistoryGap> gaps(qint64 fromMs, qint64 toMs) const;
    QVector<TracePoint> trace(qint64 fromMs, qint64 toMs, int pixelWidth) const;

private:
    bool inGap() const { return !gapList.empty() && gapList.back().isOpen(); }
    void fold();
    // The rows as one sequence, summaries first.
    std::vector<HistoryRow> all() const;

    const int keptHours;
    std::deque<HistoryRow> values;
    std::deque<HistoryRow> summaries;
    std::deque<HistoryGap> gapList;
    qint64 newest = 0;
};
