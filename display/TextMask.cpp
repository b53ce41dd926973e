#include "TextMask.h"

#include "PixelLine.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <tuple>

namespace {

// Qt rasterises glyphs up to this pixel size once into its own glyph cache; larger text is
// filled from its outlines on every paint, which is what a mask saves.
constexpr double smallestMaskedPixelSize = 64.0;
// A few hundred readouts of a large display.
constexpr int maskBudgetBytes = 4 * 1024 * 1024;

struct MaskKey
{
    QString text;
    QRectF rect;
    int flags;
    QFont font;
    int dpiX;
    int dpiY;
    int hints;

    // The layout moves with the smallest change of the rectangle: it is compared exactly.
    auto tied() const { return std::tie(text, flags, font, dpiX, dpiY, hints); }
    bool operator==(const MaskKey &other) const
    {
        return tied() == other.tied() && rect.x() == other.rect.x() && rect.y() == other.rect.y()
            && rect.width() == other.rect.width() && rect.height() == other.rect.height();
    }
};

uint qHash(const MaskKey &key, uint seed = 0)
{
    QtPrivate::QHashCombine combine;
    for (const double d : { key.rect.x(), key.rect.y(), key.rect.width(), key.rect.height() })
        seed = combine(seed, d);
    for (const int i : { key.flags, key.dpiX, key.dpiY, key.hints })
        seed = combine(seed, i);
    seed = combine(seed, key.text);
    return combine(seed, key.font);
}

// The ink of the text, in the painter's logical coordinates.
struct TextMask
{
    QImage coverage; // Format_Alpha8; null when the text leaves no ink
    QPoint origin;
};

QCache<MaskKey, TextMask> &masks()
{
    static QCache<MaskKey, TextMask> cache(maskBudgetBytes);
    return cache;
}

bool isBlackSolidPen(const QPen &pen)
{
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern
        && pen.color().rgba() == qRgba(0, 0, 0, 255);
}

double pixelSize(const QFont &font, int dpiY)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpiY / 72.0;
}

bool maskable(QPainter &painter, double pixels)
{
    return pixels >= smallestMaskedPixelSize && painter.paintEngine()
        && painter.paintEngine()->type() == QPaintEngine::Raster && !painter.hasClipping()
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1.0 && isBlackSolidPen(painter.pen())
        && isWholePixelShift(painter.deviceTransform());
}

QRect inkOf(const QImage &image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        int left = 0;
        while (left < image.width() && row[left] == 0)
            ++left;
        if (left == image.width())
            continue;
        int right = image.width() - 1;
        while (row[right] == 0)
            --right;
        ink |= QRect(left, y, right - left + 1, 1);
    }
    return ink;
}

// The text drawn as the painter would draw it, on a transparent image around its layout
// box (with room for glyphs that reach beyond it), cut down to the pixels it covers. The
// image is shifted from the painter's coordinates by whole pixels only, which leaves every
// pixel's coverage as it is.
TextMask *renderMask(QPainter &painter, const MaskKey &key, double pixels)
{
    const int margin = int(std::ceil(pixels / 2.0));
    const QRect box = painter.boundingRect(key.rect, key.flags, key.text)
                          .toAlignedRect()
                          .adjusted(-margin, -margin, margin, margin);
    // Text too large for the budget is drawn as it is.
    if (qint64(box.width()) * box.height() > maskBudgetBytes / 2)
        return nullptr;
    QImage scratch(box.size(), QImage::Format_Alpha8);
    scratch.setDotsPerMeterX(qRound(key.dpiX / 0.0254));
    scratch.setDotsPerMeterY(qRound(key.dpiY / 0.0254));
    if (scratch.isNull() || scratch.logicalDpiX() != key.dpiX || scratch.logicalDpiY() != key.dpiY)
        return nullptr;
    // The first drawing of a glyph at a size loads its hinted metrics, which moves its
    // outline by a fraction of a pixel in every later drawing: the mask is the second one.
    for (int pass = 0; pass < 2; ++pass) {
        scratch.fill(0);
        QPainter drawing(&scratch);
        drawing.setRenderHints(QPainter::RenderHints(key.hints));
        drawing.translate(-box.topLeft());
        drawing.setFont(key.font);
        drawing.setPen(Qt::black);
        drawing.drawText(key.rect, key.flags, key.text);
    }

    auto *mask = new TextMask;
    const QRect ink = inkOf(scratch);
    if (!ink.isEmpty()) {
        mask->coverage = scratch.copy(ink);
        mask->origin = box.topLeft() + ink.topLeft();
    }
    return mask;
}

} // namespace

void drawTextCached(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    const QPaintDevice *device = painter.device();
    const int dpiY = device ? device->logicalDpiY() : 0;
    const double pixels = pixelSize(painter.font(), dpiY);
    if (!device || !maskable(painter, pixels)) {
        painter.drawText(rect, flags, text);
        return;
    }
    const MaskKey key {
        text, rect, flags, painter.font(), device->logicalDpiX(), dpiY, int(painter.renderHints())
    };
    TextMask *mask = masks().object(key);
    if (!mask) {
        mask = renderMask(painter, key, pixels);
        if (!mask) {
            painter.drawText(rect, flags, text);
            return;
        }
        // The cache owns the mask from here, and deletes it at once if it cannot keep it.
        if (!masks().insert(key, mask, int(mask->coverage.sizeInBytes() + sizeof(TextMask)))) {
            painter.drawText(rect, flags, text);
            return;
        }
    }
    if (!mask->coverage.isNull())
        painter.drawImage(mask->origin, mask->coverage);
}
