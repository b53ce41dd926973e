#include "GapItem.h"

#include "ChannelHistory.h"

#include <QPainter>
#include <qwt_scale_map.h>

#include <cmath>

GapItem::GapItem(const ChannelHistory *history)
    : history(history)
{
}

void GapItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &,
                   const QRectF &canvasRect) const
{
    if (!history)
        return;
    const auto fromMs = qint64(std::floor(std::min(xMap.s1(), xMap.s2())));
    const auto toMs = qint64(std::ceil(std::max(xMap.s1(), xMap.s2())));
    const QBrush veil(QColor(255, 255, 255, 170));
    const QBrush hatch(QColor(110, 110, 110), Qt::BDiagPattern);
    for (const HistoryGap &gap : history->gaps(fromMs, toMs)) {
        const double left = std::max(canvasRect.left(), xMap.transform(double(gap.beginMs)));
        const double right = gap.isOpen()
            ? canvasRect.right()
            : std::min(canvasRect.right(), xMap.transform(double(gap.endMs)));
        const QRectF area(left, canvasRect.top(), std::max(1.0, right - left), canvasRect.height());
        painter->fillRect(area, veil);
        painter->fillRect(area, hatch);
    }
}
