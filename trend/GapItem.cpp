/*
 * Paints each gap in a channel's history as a pale veil with hatching over it, across the full
 * height of the canvas.
 */
#include "trend/GapItem.h"

#include "history/ChannelHistory.h"

#include <QPainter>
#include <qwt_scale_map.h>

#include <cmath>

void GapItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &,
                   const QRectF &canvasRect) const
{
    if (!history)
        return;
    const Range range = visibleRange(xMap);
    const QBrush veil(QColor(255, 255, 255, 170));
    const QBrush hatch(QColor(110, 110, 110), Qt::BDiagPattern);
    for (const HistoryGap &gap : history->gaps(range.fromMs, range.toMs)) {
        const double left = std::max(canvasRect.left(), xMap.transform(double(gap.beginMs)));
        // An open gap runs to the canvas's right edge, without using its endMs.
        const double right = gap.isOpen()
            ? canvasRect.right()
            : std::min(canvasRect.right(), xMap.transform(double(gap.endMs)));
        // A gap that maps to 100.0 to 100.2 is still painted 1 wide.
        const QRectF area(left, canvasRect.top(), std::max(1.0, right - left), canvasRect.height());
        painter->fillRect(area, veil);
        painter->fillRect(area, hatch);
    }
}
