#include "display/ChCoord.h"

#include "display/FittedText.h"

#include <QPainter>

#include <algorithm>
#include <limits>

ChCoord::ChCoord(QObject *parent)
    : QObject(parent)
{
}

void ChCoord::setPixelRect(double left, double top, double right, double bottom)
{
    pixLeft = left;
    pixTop = top;
    pixRight = right;
    pixBottom = bottom;
}

void ChCoord::setWorldRect(double xMin, double yMin, double xMax, double yMax)
{
    this->xMin = xMin;
    this->yMin = yMin;
    this->xMax = xMax;
    this->yMax = yMax;
}

// The factor first, then the product: another order can differ in the last bit, and that bit
// can move a pixel once the result is truncated.
double ChCoord::xToPixel(double x) const
{
    const double factor = (pixRight - pixLeft) / (xMax - xMin);
    return factor * (x - xMin) + pixLeft;
}

double ChCoord::yToPixel(double y) const
{
    const double factor = (pixBottom - pixTop) / (yMax - yMin);
    return pixBottom - factor * (y - yMin);
}

namespace {

// The point size that makes a text of the measured size fill rect. A side of rect that is 0
// does not limit the size; a text that measures 0 keeps it.
double fittedPointSize(double pt, const QSizeF &measured, const QRectF &rect)
{
    const double widthRatio = measured.width() / rect.width();
    const double heightRatio = measured.height() / rect.height();
    const bool noWidth = rect.width() == 0.0;
    const bool noHeight = rect.height() == 0.0;
    if (noWidth && noHeight)
        return pt;
    if (noWidth)
        return pt / std::max(1.0, heightRatio);
    if (noHeight)
        return pt / std::max(widthRatio, 1.0);
    if (widthRatio == 0.0 && heightRatio == 0.0)
        return pt;
    return pt / std::max(widthRatio, heightRatio);
}

// Qt takes no point size below 1 (it warns and keeps the old size), and truncating the
// fit for a display a few pixels high gives 0: such text is drawn at 1 point. An undefined
// fit (a rectangle of undefined size) gets 1 point as well.
int wholePointSize(double np)
{
    return np >= 1.0 ? int(std::min(np, double(std::numeric_limits<int>::max()))) : 1;
}

} // namespace

void drawFittedText(QPainter &painter, const QRectF &rect, QFont font, int flags,
                    const QString &text, const QSizeF &measured, double maxPt)
{
    const double pt = font.pointSizeF();
    double np = fittedPointSize(pt, measured, rect);
    if (maxPt > 0.0)
        np = std::min(maxPt, np);
    font.setPointSize(wholePointSize(np));
    painter.setFont(font);
    painter.drawText(rect, flags, text);
    font.setPointSizeF(pt);
    painter.setFont(font);
}

QRectF ChCoord::drawTextFit(QPainter *painter, const QRectF &rect, QFont font, int flags, int fit,
                            const QString &text, double maxPt)
{
    // A probe far larger than any text, so that the layout is never cut.
    const QRectF probe(rect.left(), rect.top() + rect.height(), 1000.0, 1000.0);
    const QRectF measured = painter->boundingRect(probe, flags, text);
    if (fit == 1) {
        drawFittedText(*painter, rect, font, flags, text, measured.size(), maxPt);
        return measured;
    }
    painter->setFont(font);
    painter->drawText(rect, flags, text);
    return measured;
}
