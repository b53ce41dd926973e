#include "history/TraceBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many rows per pixel the rows are folded into columns.
constexpr qsizetype rowsPerPixel = 2;

} // namespace

TraceBuilder::TraceBuilder(qint64 fromMs, qint64 toMs, int pixelWidth, qsizetype rowCount)
    : fromMs(fromMs)
    , msPerColumn(pixelWidth > 0 && rowCount > rowsPerPixel * pixelWidth && toMs > fromMs
                      ? double(toMs - fromMs) / pixelWidth
                      : 0.0)
{
    points.reserve(int(std::min<qsizetype>(rowCount, 3 * qsizetype(std::max(pixelWidth, 1)))));
}

qint64 TraceBuilder::columnOf(qint64 ms) const
{
    return qint64(std::floor(double(ms - fromMs) / msPerColumn));
}

void TraceBuilder::add(const HistoryRow &row, bool gapBefore)
{
    TracePoint point { row.firstMs + (row.lastMs - row.firstMs) / 2,
                       row.firstMs,
                       row.lastMs,
                       row.min,
                       row.max,
                       row.last,
                       false };
    if (msPerColumn == 0.0) {
        if (!points.isEmpty())
            points.last().breakAfter = gapBefore;
        points.append(point);
        return;
    }
    const qint64 rowColumn = columnOf(row.firstMs);
    if (points.isEmpty() || rowColumn != column) {
        if (!points.isEmpty())
            points.last().breakAfter = gapBefore;
        // At the column's middle, so that neighbouring columns lie a pixel apart.
        point.atMs = fromMs + qint64(std::llround((double(rowColumn) + 0.5) * msPerColumn));
        points.append(point);
        column = rowColumn;
        return;
    }
    // A gap within one column cannot be drawn as a break; the gap's own shading shows it.
    TracePoint &merged = points.last();
    merged.lastMs = row.lastMs;
    merged.min = std::min(merged.min, row.min);
    merged.max = std::max(merged.max, row.max);
    merged.last = row.last;
}
