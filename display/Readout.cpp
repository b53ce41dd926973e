/*
 * Draws a main text with a smaller one at its right and, for a value out of range, a triangle
 * above the smaller. drawReadout measures both texts, readoutGeometry turns the two sizes into
 * three rectangles, and the same sizes then go to drawFittedText along with those rectangles.
 */
#include "display/Readout.h"

#include "display/FittedText.h"

#include <QPainter>

#include <algorithm>

namespace {

// Since y grows downward, the top edge is the bottom line less the height.
QRectF standingOn(double left, double bottom, double width, double height)
{
    return QRectF(left, bottom - height, width, height);
}

} // namespace

ReadoutGeometry readoutGeometry(const QSizeF &area, const QSizeF &mainSize, const QSizeF &extraSize)
{
    // Both text heights are divisors below, so neither may be zero.
    const double wA = mainSize.width();
    const double hA = mainSize.height();
    const double wB = extraSize.width();
    const double hB = extraSize.height();

    // Width of the pair when the main text has its own height and the extra text half that.
    const double pairWidth = wA + (wB / hB) * hA * 0.5;
    const double heightScale = area.height() / hA;
    const double widthScale = area.width() / pairWidth;
    // The smaller scale wins, so that neither limit is exceeded. Texts of 100 by 20 and 40 by 20
    // in an area of 300 by 100 make a pair 120 wide; the scales are 5 by height and 2.5 by width,
    // so the main text becomes 250 by 50, the extra 50 by 25, and the bottom line lies at 75.
    const bool widthLimited = heightScale > widthScale;
    const double s = widthLimited ? widthScale : heightScale;
    const double left = widthLimited ? 0.0 : area.width() / 2.0 - (wA * s + wB * s / 2.0) / 2.0;
    const double bottom = widthLimited ? area.height() / 2.0 + hA * s / 2.0 : area.height();
    return { standingOn(left, bottom, wA * s, hA * s),
             standingOn(left + wA * s, bottom, wB * s / 2.0, hB * s / 2.0),
             QRectF(left + wA * s, bottom - hA * s, wB * s / 2.0, hA * s - hB * s / 2.0) };
}

QSizeF centredTextSize(QPainter &painter, const QString &text)
{
    const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
    // No wrap flag is given, so a text wider than the reference square is not broken into lines.
    return painter.boundingRect(reference, Qt::AlignCenter, text).size();
}

MeasuredReadout drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                            const QString &extraText, ReadoutRange range)
{
    const QSizeF main = centredTextSize(painter, mainText);
    const QSizeF extra = centredTextSize(painter, extraText);
    const ReadoutGeometry geometry = readoutGeometry(area, main, extra);
    constexpr double noMaximum = 0.0;
    drawFittedText(painter, geometry.main, QFont(), Qt::AlignCenter, mainText, main, noMaximum);
    drawFittedText(painter, geometry.extra, QFont(), Qt::AlignCenter, extraText, extra, noMaximum);
    drawRangeMark(painter, range, geometry.column);
    return { main, extra, geometry };
}

void drawRangeMark(QPainter &painter, ReadoutRange range, const QRectF &column)
{
    const QPolygonF mark = readoutRangeMark(range, column);
    if (mark.isEmpty())
        return;
    // The mark is filled with the pen's colour and has no outline, which would widen it. The pen
    // is put back afterwards, but the brush is left at NoBrush whatever it was before.
    const QPen pen = painter.pen();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawPolygon(mark);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
}

// A triangle half as wide as the column, in its upper part, so that it stands clear of the
// digits below and reads as a mark at any size.
QPolygonF readoutRangeMark(ReadoutRange range, const QRectF &column)
{
    if (range == ReadoutRange::Within)
        return {};
    // The shorter side sets the size, which keeps the mark inside a wide, low column: 50 by 25
    // gives a side of 12.5.
    const double side = std::min(column.width(), column.height()) * 0.5;
    const double left = column.center().x() - side / 2.0;
    const double top = column.top() + side * 0.25;
    const double bottom = top + side;
    const double tip = range == ReadoutRange::Over ? top : bottom;
    const double base = range == ReadoutRange::Over ? bottom : top;
    return QPolygonF(
        { QPointF(left, base), QPointF(left + side / 2.0, tip), QPointF(left + side, base) });
}
