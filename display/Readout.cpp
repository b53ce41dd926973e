#include "Readout.h"

#include "FittedText.h"
#include "TextSize.h"

#include <QPainter>

#include <algorithm>

namespace {

QRectF standingOn(double left, double bottom, double width, double height)
{
    return QRectF(left, bottom - height, width, height);
}

// The text's size as the painter measures it now: fitting it to rect then gives what
// ChCoord::drawTextFit draws, without laying the text out again.
void drawFitted(QPainter &painter, const QRectF &rect, const QString &text)
{
    constexpr double noMaximum = 0.0;
    drawFittedText(painter, rect, QFont(), Qt::AlignCenter, text, centredTextSize(painter, text),
                   noMaximum);
}

void drawRangeMark(QPainter &painter, ReadoutRange range, const QRectF &column)
{
    const QPolygonF mark = readoutRangeMark(range, column);
    if (mark.isEmpty())
        return;
    const QPen pen = painter.pen();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawPolygon(mark);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
}

} // namespace

void drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                 const QString &extraText, ReadoutRange range)
{
    const QSizeF main = centredTextSize(painter, mainText);
    const QSizeF extra = centredTextSize(painter, extraText);
    const double wA = main.width();
    const double hA = main.height();
    const double wB = extra.width();
    const double hB = extra.height();

    // Width of the pair when the main text has its own height and the extra text half that.
    const double pairWidth = wA + (wB / hB) * hA * 0.5;
    const double heightScale = area.height() / hA;
    const double widthScale = area.width() / pairWidth;
    const bool widthLimited = heightScale > widthScale;
    const double s = widthLimited ? widthScale : heightScale;
    const double left = widthLimited ? 0.0 : area.width() / 2.0 - (wA * s + wB * s / 2.0) / 2.0;
    const double bottom = widthLimited ? area.height() / 2.0 + hA * s / 2.0 : area.height();

    drawFitted(painter, standingOn(left, bottom, wA * s, hA * s), mainText);
    drawFitted(painter, standingOn(left + wA * s, bottom, wB * s / 2.0, hB * s / 2.0), extraText);
    drawRangeMark(painter, range,
                  QRectF(left + wA * s, bottom - hA * s, wB * s / 2.0, hA * s - hB * s / 2.0));
}

// A triangle half as wide as the column, in its upper part, so that it stands clear of the
// digits below and reads as a mark at any size.
QPolygonF readoutRangeMark(ReadoutRange range, const QRectF &column)
{
    if (range == ReadoutRange::Within)
        return {};
    const double side = std::min(column.width(), column.height()) * 0.5;
    const double left = column.center().x() - side / 2.0;
    const double top = column.top() + side * 0.25;
    const double bottom = top + side;
    const double tip = range == ReadoutRange::Over ? top : bottom;
    const double base = range == ReadoutRange::Over ? bottom : top;
    return QPolygonF(
        { QPointF(left, base), QPointF(left + side / 2.0, tip), QPointF(left + side, base) });
}
