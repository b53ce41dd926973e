#include "TraceRaster.h"

#include "PixelLine.h"

#include <QImage>
#include <QPaintEngine>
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

class Raster
{
public:
    Raster(const QImage &image, QPoint offset, QRgb colour)
        // The painter has this image open and paints into these very bytes: writing through
        // constBits() keeps the image from detaching onto a copy that nobody shows.
        : bits(const_cast<uchar *>(image.constBits()))
        , stride(image.bytesPerLine())
        , offset(offset)
        , colour(colour)
    {
    }

    void plot(int x, int y) const
    {
        reinterpret_cast<QRgb *>(bits + qsizetype(y + offset.y()) * stride)[x + offset.x()]
            = colour;
    }

    // One line as Qt's cosmetic stroker draws it with square caps: the line runs along its
    // longer axis from half a pixel before its first end to half a pixel after its last,
    // and each pixel on that axis takes the other coordinate where the line crosses the
    // pixel's centre when it rises, or its leading edge when it falls.
    void line(QPoint from, QPoint to) const
    {
        if (from == to) {
            plot(from.x(), from.y());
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
                plot(position >> 16, first);
            else
                plot(first, position >> 16);
        }
    }

private:
    uchar *bits;
    qsizetype stride;
    QPoint offset;
    QRgb colour;
};

bool isThirtyTwoBit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// The image to draw into, or none when the painter would draw other pixels than these.
const QImage *directTarget(QPainter &painter, const QSize &area)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    const QRect inDevice(QPoint(int(transform.dx()), int(transform.dy())), area);
    const QRegion open = engine->systemClip();
    const bool plain = isThirtyTwoBit(image->format()) && isWholePixelShift(transform)
        && !painter.hasClipping() && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && !painter.testRenderHint(QPainter::Antialiasing) && image->rect().contains(inDevice)
        && (open.isEmpty() || open.contains(inDevice));
    return plain ? image : nullptr;
}

} // namespace

int drawSegmentsDirectly(QPainter &painter, const QSize &area, const QColor &colour, QLine *lines,
                         int count)
{
    const QImage *image = colour.alpha() == 255 ? directTarget(painter, area) : nullptr;
    if (!image)
        return count;
    const QTransform transform = painter.deviceTransform();
    const Raster raster(*image, QPoint(int(transform.dx()), int(transform.dy())), colour.rgba());
    const QRect inside(QPoint(0, 0), area);
    int left = 0;
    for (int i = 0; i < count; ++i) {
        const QLine &line = lines[i];
        if (inside.contains(line.p1()) && inside.contains(line.p2()))
            raster.line(line.p1(), line.p2());
        else
            lines[left++] = line;
    }
    return left;
}
