/*
 * Paints a channel's alarm marks on a plot canvas, reading them from the alarm history afresh at
 * each drawing. The visible time range selects the marks, and each one gets a vertical line with a
 * sign at its top, both in the colour that colour() gives its kind. The item only borrows the
 * history: once the pointer is null, drawing does nothing.
 */
#include "trend/AlarmMarkItem.h"

#include "trend/HistoryItem.h"

#include <QPainter>
#include <QPolygonF>
#include <qwt_scale_map.h>

#include <cmath>

namespace {

Qt::PenStyle lineStyle(AlarmMark::Kind kind)
{
    switch (kind) {
    case AlarmMark::Kind::Entered:
        return Qt::SolidLine;
    case AlarmMark::Kind::Left:
        return Qt::DashLine;
    case AlarmMark::Kind::Acknowledged:
        return Qt::DotLine;
    }
    return Qt::SolidLine;
}

void drawSign(QPainter *painter, AlarmMark::Kind kind, double x, double top)
{
    // With signSize 9 this is 4.5, so a sign that starts 1 below the canvas's top ends at 10 and
    // just overlaps its line, which starts at 9.
    const double half = AlarmMarkItem::signSize / 2;
    const QColor colour = AlarmMarkItem::colour(kind);
    painter->setPen(QPen(colour, 1.5));
    switch (kind) {
    case AlarmMark::Kind::Entered:
        painter->setBrush(colour);
        painter->drawPolygon(QPolygonF(
            { QPointF(x - half, top), QPointF(x + half, top), QPointF(x, top + 2 * half) }));
        break;
    case AlarmMark::Kind::Left:
        // White rather than no brush, so that what was painted beneath does not show through the
        // open sign.
        painter->setBrush(Qt::white);
        painter->drawPolygon(QPolygonF({ QPointF(x - half, top + 2 * half),
                                         QPointF(x + half, top + 2 * half), QPointF(x, top) }));
        break;
    case AlarmMark::Kind::Acknowledged:
        painter->setBrush(colour);
        painter->drawEllipse(QPointF(x, top + half), half, half);
        break;
    }
}

} // namespace

AlarmMarkItem::AlarmMarkItem(const AlarmHistory *alarms)
    : alarms(alarms)
{
}

QColor AlarmMarkItem::colour(AlarmMark::Kind kind)
{
    switch (kind) {
    case AlarmMark::Kind::Entered:
        return QColor(170, 0, 0);
    case AlarmMark::Kind::Left:
        return QColor(90, 40, 40);
    case AlarmMark::Kind::Acknowledged:
        return QColor(0, 60, 190);
    }
    return Qt::black;
}

void AlarmMarkItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &,
                         const QRectF &canvasRect) const
{
    if (!alarms)
        return;
    const HistoryItem::Range range = HistoryItem::visibleRange(xMap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const AlarmMark &mark : alarms->between(range.fromMs, range.toMs)) {
        // Whole pixels, with antialiasing off, keep the thin line sharp.
        const double x = std::round(xMap.transform(double(mark.atMs)));
        // Set again for each mark, because drawSign() leaves its own thicker solid pen behind.
        painter->setPen(QPen(colour(mark.kind), 1.0, lineStyle(mark.kind)));
        painter->drawLine(QPointF(x, canvasRect.top() + signSize), QPointF(x, canvasRect.bottom()));
        drawSign(painter, mark.kind, x, canvasRect.top() + 1);
    }
    painter->restore();
}
