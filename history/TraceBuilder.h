#pragma once

#include "history/HistoryRecords.h"

#include <QVector>

// Turns the rows of a time range, in time order, into what a trace of a given width in
// pixels draws: each row as a point while there are no more than two rows a pixel, else one
// point per pixel column with the lowest, highest and last value of its rows, so that a
// 12 h view draws a few thousand points whatever the rate and keeps every spike.
class TraceBuilder
{
public:
    TraceBuilder(qint64 fromMs, qint64 toMs, int pixelWidth, qsizetype rowCount);

    // `gapBefore`: a gap lies between the previous row and this one.
    void add(const HistoryRow &row, bool gapBefore);

    QVector<TracePoint> take() { return std::move(points); }

private:
    qint64 columnOf(qint64 ms) const;

    const qint64 fromMs;
    const double msPerColumn; // 0: every row is a point of its own
    qint64 column = 0; // of the last point
    QVector<TracePoint> points;
};
