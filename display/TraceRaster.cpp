#include "display/TraceRaster.h"

#include "display/DirectImage.h"

#include <QPainter>

#include <cstdlib>
#include <utility>

namespace {

// Qt's line stepping works in fixed point: end points in 26.6 (64ths of a pixel), the
// position along the line in 16.16, the step per pixel divided with truncation toward zero.
constexpr int subpixels = 64;
constexpr int halfPixel = subpixels / 2;

// Multiplied, not shifted: a falling line's step is negative, and shifting a negative number
// left is undefined in C++17.
int fixedStep(int minor, int major)
{
    return int(qint64(minor) * 65536 / major);
}

// One line as Qt's cosmetic stroker draws it with square caps: the line runs along its longer
// axis from half a pixel before its first end to half a pixel after its last, and each pixel on
// that axis takes the other coordinate where the line crosses the pixel's centre when it rises,
// or its leading edge when it falls.
void drawLine(const DirectImage &image, QPoint from, QPoint to, QRgb colour)
{
    if (from == to) {
        image.plot(from.x(), from.y(), colour);
        return;
    }
    const bool steep = std::abs(to.x() - from.x()) < std::abs(to.y() - from.y());
    int major1 = (steep ? from.y() : from.x()) * subpixels;
    int minor1 = (steep ? from.x() : from.y()) * subpixels;
    int major2 = (steep ? to.y() : to.x()) * subpixels;
    int minor2 = (steep ? to.x() : to.y()) * subpixels;
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const int step = fixedStep(minor2 - minor1, major2 - major1);
    int position = minor1 * (1 << 10);
    major1 -= halfPixel;
    position -= step >> 1;
    major2 += halfPixel;
    int first = (major1 + halfPixel) >> 6;
    const int last = (major2 + halfPixel) >> 6;
    const int edge = step > 0 ? halfPixel : 0;
    position += int((qint64((first << 6) + edge - major1) * step) >> 6);
    for (; first < last; ++first, position += step) {
        if (steep)
            image.plot(position >> 16, first, colour);
        else
            image.plot(first, position >> 16, colour);
    }
}

} // namespace

int drawSegmentsDirectly(QPainter &painter, const QSize &area, const QColor &colour, QLine *lines,
                         int count)
{
    const std::optional<DirectImage> image
        = colour.alpha() == 255 ? DirectImage::of(painter, area) : std::nullopt;
    if (!image)
        return count;
    const QRgb rgb = colour.rgba();
    const auto inside = [&area](const QPoint &p) {
        return unsigned(p.x()) < unsigned(area.width())
            && unsigned(p.y()) < unsigned(area.height());
    };
    int left = 0;
    for (int i = 0; i < count; ++i) {
        const QLine &line = lines[i];
        if (inside(line.p1()) && inside(line.p2()))
            drawLine(*image, line.p1(), line.p2(), rgb);
        else
            lines[left++] = line;
    }
    return left;
}
