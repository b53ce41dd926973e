#include "TextMask.h"

#include "FontChanges.h"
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

// Text of any size is laid out afresh on every paint, and large text is filled from its
// outlines as well: a mask saves both. Only the tiniest text (a display a few pixels high)
// is left to Qt: there its blending of glyphs from its own glyph cache rounds a pixel
// differently now and then from the blending of a mask.
constexpr double smallestMaskedPixelSize = 12.0;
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

// The ink of the text, in the painter's logical coordinates; or, for a text drawn only once
// so far, just the note that it was.
struct TextMask
{
    QImage coverage; // Format_Alpha8; null when the text leaves no ink
    QPoint origin;
    bool drawnOnce = false;
};

// Another set of fonts can draw the same text differently: the masks start over with it.
QCache<MaskKey, TextMask> &masks()
{
    static QCache<MaskKey, TextMask> cache(maskBudgetBytes);
    static const bool forgetsWithFonts = (forgetWhenFontsChange([] { cache.clear(); }), true);
    Q_UNUSED(forgetsWithFonts)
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

// The text drawn as the painter would draw it, on a transparent image, cut down to the
// pixels it covers. The image starts at the painter's origin and is drawn without any
// transform: moving the text by whole pixels can still round a glyph outline point to the
// neighbouring 64th of a pixel, and so change the coverage of a few edge pixels. Ink left
// or above the origin lies outside the widget and would be clipped anyway.
TextMask *renderMask(QPainter &painter, const MaskKey &key, double pixels)
{
    const int margin = int(std::ceil(pixels / 2.0));
    const QRect box = painter.boundingRect(key.rect, key.flags, key.text)
                          .toAlignedRect()
                          .adjusted(-margin, -margin, margin, margin);
    auto *mask = new TextMask;
    if (box.right() < 0 || box.bottom() < 0)
        return mask;
    const QSize scratchSize(box.right() + 1, box.bottom() + 1);
    // Text too large for the budget is drawn as it is.
    if (qint64(scratchSize.width()) * scratchSize.height() > maskBudgetBytes / 2) {
        delete mask;
        return nullptr;
    }
    QImage scratch(scratchSize, QImage::Format_Alpha8);
    scratch.setDotsPerMeterX(qRound(key.dpiX / 0.0254));
    scratch.setDotsPerMeterY(qRound(key.dpiY / 0.0254));
    if (scratch.isNull() || scratch.logicalDpiX() != key.dpiX
        || scratch.logicalDpiY() != key.dpiY) {
        delete mask;
        return nullptr;
    }
    scratch.fill(0);
    QPainter drawing(&scratch);
    drawing.setRenderHints(QPainter::RenderHints(key.hints));
    drawing.setFont(key.font);
    drawing.setPen(Qt::black);
    drawing.drawText(key.rect, key.flags, key.text);
    drawing.end();

    const QRect ink = inkOf(scratch);
    if (!ink.isEmpty()) {
        mask->coverage = scratch.copy(ink);
        mask->origin = ink.topLeft();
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
    // Qt's first drawing of a glyph at a size differs from every later one by a fraction of
    // a pixel at the glyph's edges (it loads the glyph's hinted metrics on the way). So the
    // first drawing of a text is the plain one, and the mask, made the next time, is the
    // settled drawing that plain drawing gives from then on.
    if (!mask) {
        mask = new TextMask;
        mask->drawnOnce = true;
        masks().insert(key, mask, int(sizeof(TextMask) + key.text.size() * sizeof(QChar)));
        painter.drawText(rect, flags, text);
        return;
    }
    if (mask->drawnOnce) {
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
