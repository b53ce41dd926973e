#include "display/CoverageBlend.h"

#include "display/PixelLine.h"

#include <QPaintEngine>
#include <QPainter>

namespace {

// Qt's BYTE_MUL: every channel of x times a / 255, rounded as qt_div_255 rounds.
quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// A source of opaque black at this coverage is coverage in its alpha and nothing else.
quint32 blackOver(quint32 destination, quint32 coverage)
{
    return (coverage << 24) + byteMul(destination, 255 - coverage);
}

bool isPremultipliedThirtyTwoBit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

quint32 blendBlackPixel(quint32 destination, int coverage)
{
    return blackOver(destination, quint32(coverage));
}

bool blendsTextAsCoverage(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    const QPaintDevice *device = engine->paintDevice();
    return device
        && (device->devType() != QInternal::Image
            || isPremultipliedThirtyTwoBit(static_cast<const QImage *>(device)->format()));
}

CoverageTarget CoverageTarget::of(QPainter &painter, const QSize &area)
{
    CoverageTarget target;
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return target;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    const QRect inDevice(QPoint(int(transform.dx()), int(transform.dy())), area);
    const QRegion open = engine->systemClip();
    const bool plain = isPremultipliedThirtyTwoBit(image->format()) && isWholePixelShift(transform)
        && !painter.hasClipping() && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && image->rect().contains(inDevice) && (open.isEmpty() || open.contains(inDevice));
    if (!plain)
        return target;
    // The painter has this image open and paints into these very bytes: writing through
    // constBits() keeps the image from detaching onto a copy that nobody shows.
    target.bits = const_cast<uchar *>(image->constBits());
    target.stride = image->bytesPerLine();
    target.offset = inDevice.topLeft();
    return target;
}

void CoverageTarget::blendBlack(const QImage &coverage, QPoint at) const
{
    blendBlack(coverage, at, coverage.rect());
}

void CoverageTarget::blendBlack(const QImage &coverage, QPoint at, const QRect &part) const
{
    const QPoint origin = at + part.topLeft() + offset;
    const int width = part.width();
    const int height = part.height();
    const qsizetype maskStride = coverage.bytesPerLine();
    const uchar *mask = coverage.constScanLine(part.y()) + part.x();
    uchar *row = bits + qsizetype(origin.y()) * stride + qsizetype(origin.x()) * 4;
    for (int y = 0; y < height; ++y, mask += maskStride, row += stride) {
        auto *pixels = reinterpret_cast<quint32 *>(row);
        // Without a branch for the empty and the full coverage (a byte times 255 and times 0
        // are exact, so they come out as those branches would write them), the compiler
        // blends four pixels at once.
        for (int x = 0; x < width; ++x)
            pixels[x] = blackOver(pixels[x], mask[x]);
    }
}
