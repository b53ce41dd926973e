/*
 * Gives direct access to the pixels behind a painter. of() checks the paint engine, the image
 * format and the painter's state, and returns nothing unless all of them suit, so the caller needs
 * an ordinary painting path as well. The drawing methods then write through a raw pointer into an
 * image they do not own, so the object must not outlive that image or its painting.
 */
#include "display/DirectImage.h"

#include "display/PixelLine.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace {

// In all three formats an opaque colour has the same 32 bits, premultiplied or not, so a QRgb can
// be stored as it is.
bool isThirtyTwoBit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

DirectImage::DirectImage(uchar *bits, qsizetype stride, QPoint offset, QSize area)
    : bits(bits)
    , stride(stride)
    , offset(offset)
    , area(area)
{
}

std::optional<DirectImage> DirectImage::of(QPainter &painter, const QSize &area)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    // The truncation loses nothing that matters: the offset is used only once the transform has
    // passed as a whole-pixel shift.
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    const QRect inDevice(offset, area);
    const QRegion open = engine->systemClip();
    // An empty system clip means that no clip is set, not that nothing may be painted.
    const bool plain = isThirtyTwoBit(image->format()) && isWholePixelShift(transform)
        && !painter.hasClipping() && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && !painter.testRenderHint(QPainter::Antialiasing) && image->rect().contains(inDevice)
        && (open.isEmpty() || open.contains(inDevice));
    if (!plain)
        return std::nullopt;
    // The painter has this image open and paints into these very bytes: writing through
    // constBits() keeps the image from detaching onto a copy that nobody shows.
    return DirectImage(const_cast<uchar *>(image->constBits()), image->bytesPerLine(), offset,
                       area);
}

void DirectImage::fillSpan(int y, int x1, int x2, QRgb colour) const
{
    QRgb *const pixels = row(y);
    // std::fill stops before its end pointer, so + 1 takes in x2.
    std::fill(pixels + x1, pixels + x2 + 1, colour);
}

void DirectImage::fillGrid(QRgb colour, const QLine *gridLines, int count) const
{
    for (int i = 0; i < count; ++i) {
        const QLine &line = gridLines[i];
        // Only the first end's y is read, as grid lines are horizontal.
        const int y = line.y1();
        // fillSpan() checks no bounds, so the clipping has to be done here; x1 must not exceed x2
        // in the line given, or it is left out.
        const int x1 = std::max(line.x1(), 0);
        const int x2 = std::min(line.x2(), area.width() - 1);
        if (y >= 0 && y < area.height() && x1 <= x2)
            fillSpan(y, x1, x2, colour);
    }
}
