/*
 * Converts floating-point end points to integer lines without an overflowing cast, and recognises
 * transforms that move by whole pixels.
 */
#include "display/PixelLine.h"

#include <cmath>
#include <limits>

namespace {

// Far enough outside the widget that a pen of one pixel never reaches into it.
constexpr int offWidgetMargin = 8;

} // namespace

std::optional<int> pixelCoordinate(double coordinate, int extent)
{
    // NaN fails every comparison below and would otherwise come out as extent + 8, like a huge
    // positive value.
    if (std::isnan(coordinate))
        return std::nullopt;
    const double whole = std::trunc(coordinate);
    if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
        return static_cast<int>(whole);
    // With an extent of 200, minus infinity gives -8 and plus infinity 208.
    return whole < 0.0 ? -offWidgetMargin : extent + offWidgetMargin;
}

std::optional<QLine> pixelLine(const QPointF &from, const QPointF &to, const QSize &widget)
{
    const std::optional<int> x1 = pixelCoordinate(from.x(), widget.width());
    const std::optional<int> y1 = pixelCoordinate(from.y(), widget.height());
    const std::optional<int> x2 = pixelCoordinate(to.x(), widget.width());
    const std::optional<int> y2 = pixelCoordinate(to.y(), widget.height());
    if (!x1 || !y1 || !x2 || !y2)
        return std::nullopt;
    return QLine(*x1, *y1, *x2, *y2);
}

bool isWholePixelShift(const QTransform &transform)
{
    // Types above TxTranslate scale, rotate, shear or project, so they are refused before the
    // offsets are looked at.
    return transform.type() <= QTransform::TxTranslate
        && transform.dx() == std::floor(transform.dx())
        && transform.dy() == std::floor(transform.dy());
}
