#include "display/GlyphMasks.h"

#include "display/FontChanges.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

const char alphabet[readoutGlyphCount + 1] = "0123456789 .-";

// The largest glyph Qt draws from its glyph cache (QT_MAX_CACHED_GLYPH_SIZE).
constexpr double largestCachedGlyph = 64.0;
// Mask bytes per font: every glyph at the few origins of a few layouts, even at 1600 x 1000.
constexpr qsizetype maskBudgetBytes = 2 * 1024 * 1024;
// Fonts kept: the two readout fonts of a good many display sizes.
constexpr std::size_t fontBudget = 64;
// Empty pixels around a glyph drawn alone, so that its ink never reaches the scratch's edge.
constexpr int scratchMargin = 4;

int stateGeneration = 0;
int fontEpoch = 0;

// The static flag registers the callbacks once, on first use. Clearing the list only drops its own
// references: an entry that a caller still holds stays alive, and the raised epoch tells that
// caller to ask again.
std::vector<std::shared_ptr<GlyphFont>> &fonts()
{
    static std::vector<std::shared_ptr<GlyphFont>> kept;
    static const bool follows = [] {
        const auto forget = [] {
            kept.clear();
            ++fontEpoch;
        };
        forgetWhenFontsChange(forget);
        forgetWhenScreensChange(forget);
        return true;
    }();
    Q_UNUSED(follows)
    return kept;
}

// A mask's place among a font's masks: the glyph and the 64ths of its origin, and whether it
// was taken from a text.
constexpr quint32 takenFromText = 1u << 16;
quint32 maskKey(int glyph, int x64, int y64)
{
    return quint32(glyph) << 12 | quint32(subpixelOf(x64)) << 6 | quint32(subpixelOf(y64));
}

QChar characterOf(int glyph)
{
    return QLatin1Char(alphabet[glyph]);
}

// The smallest rectangle holding every pixel of some coverage. A large glyph's scratch is
// mostly empty and searched at every new origin: the rows are searched as bytes, not
// through QImage's accessors per pixel.
QRect inkOf(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    const auto covered = [](uchar coverage) { return coverage != 0; };
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uchar *row = image.constScanLine(y);
        const uchar *end = row + width;
        const uchar *first = std::find_if(row, end, covered);
        if (first == end)
            continue;
        const uchar *last = std::find_if(std::make_reverse_iterator(end),
                                         std::make_reverse_iterator(first + 1), covered)
                                .base()
            - 1;
        left = std::min(left, int(first - row));
        right = std::max(right, int(last - row));
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

int readoutGlyph(QChar c)
{
    for (int i = 0; i < readoutGlyphCount; ++i)
        if (c == QLatin1Char(alphabet[i]))
            return i;
    return -1;
}

int wholePixelOf(int sixtyFourths)
{
    // Division in C++ truncates toward zero, so negative values are rounded down by hand: -1 gives
    // pixel -1 with 63 64ths left over, -64 gives -1 with 0, and -65 gives -2 with 63.
    return sixtyFourths >= 0 ? sixtyFourths / 64 : -((63 - sixtyFourths) / 64);
}

int subpixelOf(int sixtyFourths)
{
    return sixtyFourths - wholePixelOf(sixtyFourths) * 64;
}

// A font sized in points reports no pixel size, so it is worked out from the vertical resolution:
// 12 points at 96 dpi make 16 pixels.
GlyphFont::GlyphFont(const QFont &font, int dpiX, int dpiY)
    : drawnFont(font)
    , resolutionX(dpiX)
    , resolutionY(dpiY)
    , pixelSize(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpiY / 72.0)
    , outline(pixelSize > largestCachedGlyph)
{
    // A negative advance marks a character as not yet known.
    advances.fill(-1.0);
}

void GlyphFont::learn(const QString &text, QPaintDevice *device)
{
    const QFontMetricsF metrics(drawnFont, device);
    ascentPixels = metrics.ascent();
    lineHeightPixels = metrics.ascent() + metrics.descent();
    for (const QChar c : text) {
        const int glyph = readoutGlyph(c);
        if (glyph < 0 || knows(glyph))
            continue;
        advances[glyph] = metrics.horizontalAdvance(c);
        // Kerning shows in a pair's advance; only characters already drawn are laid out, so
        // that nothing new is loaded.
        for (int other = 0; other < readoutGlyphCount; ++other) {
            if (!knows(other))
                continue;
            const QChar o = characterOf(other);
            const double apart = advances[glyph] + advances[other];
            const QChar pair[] = { c, o, c };
            // The three characters hold the pair in both orders: 1 and 7 make "171", whose first
            // two are "17" and last two "71". Once set, the flag stays set for this font.
            if (metrics.horizontalAdvance(QString(pair, 2)) != apart
                || metrics.horizontalAdvance(QString(pair + 1, 2)) != apart)
                kerning = true;
        }
    }
}

const GlyphMask *GlyphFont::mask(int glyph, int x64, int y64, bool *made)
{
    *made = false;
    const int fractionX = subpixelOf(x64);
    const int fractionY = subpixelOf(y64);
    const quint32 key = maskKey(glyph, x64, y64);
    const auto found = masks.find(key);
    if (found != masks.end()
        && (!outline || found->second.generation == readoutGlyphStateGeneration()))
        return &found->second;

    const int reach = int(std::ceil(pixelSize));
    const QPoint origin(reach / 2 + scratchMargin, reach + reach / 2 + scratchMargin);
    QImage scratch(2 * reach + 2 * scratchMargin, 2 * reach + 2 * scratchMargin,
                   QImage::Format_Alpha8);
    scratch.setDotsPerMeterX(qRound(resolutionX / 0.0254));
    scratch.setDotsPerMeterY(qRound(resolutionY / 0.0254));
    if (scratch.isNull() || scratch.logicalDpiX() != resolutionX
        || scratch.logicalDpiY() != resolutionY)
        return nullptr;
    scratch.fill(0);
    {
        QPainter drawing(&scratch);
        drawing.setFont(drawnFont);
        drawing.setPen(Qt::black);
        drawing.drawText(QPointF(origin.x() + fractionX / 64.0, origin.y() + fractionY / 64.0),
                         QString(characterOf(glyph)));
    }
    *made = true;
    const QRect ink = inkOf(scratch);
    if (!ink.isEmpty() && !scratch.rect().adjusted(1, 1, -1, -1).contains(ink))
        return nullptr;
    return &keep(key, ink.isEmpty() ? QImage() : scratch.copy(ink), ink.topLeft() - origin);
}

void GlyphFont::takeMask(int glyph, int x64, int y64, const QImage &drawn, const QRect &region)
{
    const quint32 key = maskKey(glyph, x64, y64) | takenFromText;
    // A null rectangle would copy the whole image.
    const QImage part = region.isEmpty() ? QImage() : drawn.copy(region);
    const QRect ink = part.isNull() ? QRect() : inkOf(part);
    if (ink.isEmpty()) {
        keep(key, QImage(), QPoint());
        return;
    }
    const QPoint origin(wholePixelOf(x64), wholePixelOf(y64));
    keep(key, part.copy(ink), region.topLeft() + ink.topLeft() - origin);
}

const GlyphMask *GlyphFont::takenMask(int glyph, int x64, int y64) const
{
    const auto found = masks.find(maskKey(glyph, x64, y64) | takenFromText);
    return found != masks.end() && found->second.generation == readoutGlyphStateGeneration()
        ? &found->second
        : nullptr;
}

GlyphMask &GlyphFont::keep(quint32 key, const QImage &coverage, QPoint offset)
{
    GlyphMask &kept = masks[key];
    maskBytes -= kept.coverage.sizeInBytes();
    kept.coverage = coverage;
    maskBytes += kept.coverage.sizeInBytes();
    kept.offset = offset;
    kept.generation = readoutGlyphStateGeneration();
    return kept;
}

void GlyphFont::keepBounded()
{
    if (maskBytes > maskBudgetBytes) {
        masks.clear();
        maskBytes = 0;
    }
}

std::shared_ptr<GlyphFont> readoutGlyphFont(const QFont &font, int dpiX, int dpiY)
{
    auto &kept = fonts();
    for (const auto &entry : kept)
        if (entry->dpiX() == dpiX && entry->dpiY() == dpiY && entry->font() == font)
            return entry;
    // The entry added first goes first, however recently it was used.
    if (kept.size() >= fontBudget)
        kept.erase(kept.begin());
    kept.push_back(std::make_shared<GlyphFont>(font, dpiX, dpiY));
    return kept.back();
}

int readoutGlyphStateGeneration()
{
    return stateGeneration;
}

void readoutGlyphsMayHaveLoaded()
{
    ++stateGeneration;
}

int readoutFontEpoch()
{
    // Makes sure the callbacks are registered before the count is read, or changes before the
    // first font request would be missed.
    fonts();
    return fontEpoch;
}
