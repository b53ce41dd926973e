#include "trend/TraceItem.h"

#include "history/ChannelHistory.h"

#include <QPainter>
#include <QPolygonF>
#include <qwt_clipper.h>
#include <qwt_scale_map.h>

#include <cmath>

namespace {

// An isolated value, between two gaps, is drawn as a dot this wide.
constexpr double dotSize = 3.0;

void drawRun(QPainter *painter, const QPolygonF &run, const QRectF &clip)
{
    if (run.size() == 1) {
        if (clip.contains(run.first()))
            painter->fillRect(
                QRectF(run.first() - QPointF(dotSize / 2, dotSize / 2), QSizeF(dotSize, dotSize)),
                painter->pen().color());
        return;
    }
    // Points far beyond the canvas (the value just before a zoomed range) are brought to its
    // edge, so that the painter never sees coordinates out of its range.
    painter->drawPolyline(QwtClipper::clipPolygonF(clip, run));
}

} // namespace

TraceItem::TraceItem(const ChannelHistory *history, const QColor &colour)
    : HistoryItem(history)
    , colour(colour)
{
}

void TraceItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect) const
{
    if (!history)
        return;
    const Range range = visibleRange(xMap);
    const QVector<TracePoint> points
        = history->trace(range.fromMs, range.toMs, int(std::ceil(canvasRect.width())));
    painter->save();
    painter->setPen(QPen(colour, 1.0));
    const QRectF clip = canvasRect.adjusted(-2, -2, 2, 2);
    QPolygonF run;
    run.reserve(3 * points.size());
    for (const TracePoint &point : points) {
        const double x = xMap.transform(double(point.atMs));
        if (point.min != point.max) {
            // The stroke starts at the end nearer the line that comes to it.
            const double low = yMap.transform(double(point.min));
            const double high = yMap.transform(double(point.max));
            const double from = run.isEmpty() ? yMap.transform(double(point.last)) : run.last().y();
            const bool lowFirst = std::abs(from - low) < std::abs(from - high);
            run << QPointF(x, lowFirst ? low : high) << QPointF(x, lowFirst ? high : low);
        }
        run << QPointF(x, yMap.transform(double(point.last)));
        if (point.breakAfter) {
            drawRun(painter, run, clip);
            run.clear();
        }
    }
    if (!run.isEmpty())
        drawRun(painter, run, clip);
    painter->restore();
}
