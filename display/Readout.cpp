#include "Readout.h"

#include "ChCoord.h"

#include <QPainter>

namespace {

QRectF standingOn(double left, double bottom, double width, double height)
{
    return QRectF(left, bottom - height, width, height);
}

void drawFitted(QPainter &painter, const QRectF &rect, const QString &text)
{
    constexpr int fitToRect = 1;
    constexpr double noMaximum = 0.0;
    ChCoord::drawTextFit(&painter, rect, QFont(), Qt::AlignCenter, fitToRect, text, noMaximum);
}

} // namespace

void drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                 const QString &extraText)
{
    const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
    const QRectF main = painter.boundingRect(reference, Qt::AlignCenter, mainText);
    const QRectF extra = painter.boundingRect(reference, Qt::AlignCenter, extraText);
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
}
