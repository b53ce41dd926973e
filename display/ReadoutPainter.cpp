#include "display/ReadoutPainter.h"

#include "display/CoverageBlend.h"
#include "display/FittedText.h"
#include "display/PixelLine.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The characters of the readout's two texts.
constexpr int mostGlyphs = 8;
// Layouts per display size: blank, digit or minus before the units, a value or none.
constexpr std::size_t layoutBudget = 16;
// Pixels between a large glyph and any other for its mask to be taken from a text's drawing.
constexpr int glyphsApart = 3;

bool isBlackSolidPen(const QPen &pen)
{
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern
        && pen.color().rgba() == qRgba(0, 0, 0, 255);
}

// Painters whose text comes out as the masks compose it.
bool maskable(QPainter &painter)
{
    return blendsTextAsCoverage(painter) && !painter.hasClipping()
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1.0 && isBlackSolidPen(painter.pen())
        && isWholePixelShift(painter.deviceTransform());
}

// ChCoord::drawTextFit's size for a text of `measured` size in a rectangle of positive
// sides: whole points, never below 1.
int fittedPointSize(double pt, const QSizeF &measured, const QRectF &rect)
{
    const double np
        = pt / std::max(measured.width() / rect.width(), measured.height() / rect.height());
    return np >= 1.0 ? int(np) : 1;
}

// QFixed::fromReal: a layout position in 64ths of a pixel, cut toward zero.
int sixtyFourths(double pixels)
{
    return int(pixels * 64.0);
}

// Qt's SourceOver of black at coverage c onto a coverage mask, as onto an Alpha8 image: the
// mask's pixels within `part` (its own pixels), the mask's top-left at `at`.
void addCoverage(QImage &onto, const QImage &coverage, QPoint at, const QRect &part)
{
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const uchar *from = coverage.constScanLine(y);
        uchar *to = onto.scanLine(at.y() + y) + at.x();
        for (int x = part.left(); x <= part.right(); ++x)
            to[x] = uchar(qAlpha(blendBlackPixel(quint32(to[x]) << 24, from[x])));
    }
}

// The pixels of a glyph's mask at `whole` that a text line drawn into `rect` leaves. Qt clips
// a line that leaves its rectangle to that rectangle, and a clip rectangle of fractional
// pixels keeps every pixel that it touches.
QRect clippedToText(const QRect &whole, const QRectF &rect, const QRectF &line)
{
    return rect.contains(line) ? whole : whole & rect.toAlignedRect();
}

} // namespace

struct ReadoutPainter::Placed
{
    const GlyphMask *mask;
    QPoint at; // the mask's top-left pixel in the widget
    QRect part; // the mask's pixels that the text's clip leaves, in the mask's own pixels
    bool outline;
    GlyphFont *font;
    int glyph;
    int x64; // the glyph's origin in 64ths of a widget pixel
    int y64;
};

ReadoutPainter::ReadoutPainter(QWidget *display)
{
    display->installEventFilter(this);
}

bool ReadoutPainter::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ParentChange:
        forget();
        break;
    default:
        break;
    }
    return false;
}

void ReadoutPainter::forget()
{
    measuring.reset();
    layouts.clear();
}

void ReadoutPainter::draw(QPainter &painter, const QSize &area, const QString &mainText,
                          const QString &extraText, ReadoutRange range)
{
    if (area != layoutArea || fontEpoch != readoutFontEpoch()) {
        forget();
        layoutArea = area;
        fontEpoch = readoutFontEpoch();
    }
    if (measuring && drawComposed(painter, mainText, extraText, range))
        return;
    const MeasuredReadout measured = drawReadout(painter, area, mainText, extraText, range);
    // What was drawn may have loaded glyphs, and large glyphs may be hinted otherwise now.
    readoutGlyphsMayHaveLoaded();
    learn(painter, mainText, extraText, measured);
}

ReadoutPainter::Layout *ReadoutPainter::layoutFor(double mainWidth, double extraWidth)
{
    for (Layout &layout : layouts)
        if (layout.mainWidth == mainWidth && layout.extraWidth == extraWidth)
            return &layout;
    return nullptr;
}

bool ReadoutPainter::drawComposed(QPainter &painter, const QString &mainText,
                                  const QString &extraText, ReadoutRange range)
{
    if (!maskable(painter))
        return false;
    double widths[2] = { 0.0, 0.0 };
    const QString *texts[2] = { &mainText, &extraText };
    for (int t = 0; t < 2; ++t) {
        for (const QChar c : *texts[t]) {
            const int glyph = readoutGlyph(c);
            if (glyph < 0 || !measuring->knows(glyph))
                return false;
            widths[t] += measuring->advance(glyph);
        }
    }
    const Layout *layout = layoutFor(widths[0], widths[1]);
    if (!layout || !layout->composable)
        return false;
    layout->mainFont->keepBounded();
    layout->extraFont->keepBounded();

    Placed placed[mostGlyphs];
    bool loaded = false;
    const int count = place(*layout, mainText, extraText, placed, &loaded);
    if (loaded)
        readoutGlyphsMayHaveLoaded();
    if (count < 0)
        return false;
    const CoverageTarget target = CoverageTarget::of(painter, layoutArea);
    for (int i = 0; i < count; ++i) {
        const QImage &coverage = placed[i].mask->coverage;
        const QRect &part = placed[i].part;
        if (part.isEmpty())
            continue;
        if (target.isValid())
            target.blendBlack(coverage, placed[i].at, part);
        else
            painter.drawImage(placed[i].at + part.topLeft(), coverage, part);
    }
    drawRangeMark(painter, range, layout->geometry.column);
    return true;
}

// Each glyph of both texts with its mask where Qt's text layout puts it: the line centred
// in its rectangle (Qt::AlignCenter, through QFixed), the glyphs one advance after another,
// cut to the rectangle where the line leaves it, as Qt clips it (small fonts come in steps
// of a whole point, and their lines often stand out of their rectangles by a pixel). The
// number placed, or -1 when the texts must be drawn plainly: a character not yet drawn in
// its font, a glyph outside the widget, or outlines that share pixels (Qt fills them as
// one). A layout whose large glyphs' masks come from a drawing of its texts finds them as
// they were taken, and is drawn plainly once they no longer hold.
int ReadoutPainter::place(const Layout &layout, const QString &mainText, const QString &extraText,
                          Placed *placed, bool *loaded) const
{
    const QRect widget(QPoint(0, 0), layoutArea);
    int count = 0;
    const QString *texts[2] = { &mainText, &extraText };
    const QRectF *rects[2] = { &layout.geometry.main, &layout.geometry.extra };
    GlyphFont *fonts[2] = { layout.mainFont.get(), layout.extraFont.get() };
    for (int t = 0; t < 2; ++t) {
        GlyphFont &font = *fonts[t];
        const QRectF &rect = *rects[t];
        double width = 0.0;
        for (const QChar c : *texts[t]) {
            const int glyph = readoutGlyph(c);
            if (!font.knows(glyph))
                return -1;
            width += font.advance(glyph);
        }
        const double left = rect.x() + (rect.width() - width) / 2.0;
        const double top = rect.y() + (rect.height() - font.lineHeight()) / 2.0;
        const QRectF line(left, top, width, font.lineHeight());
        int x64 = sixtyFourths(left);
        const int y64 = sixtyFourths(top) + sixtyFourths(font.ascent());
        for (const QChar c : *texts[t]) {
            const int glyph = readoutGlyph(c);
            bool made = false;
            const GlyphMask *mask = layout.fromText && font.drawnAsOutline()
                ? font.takenMask(glyph, x64, y64)
                : font.mask(glyph, x64, y64, &made);
            *loaded = *loaded || (made && !font.drawnAsOutline());
            if (!mask || count == mostGlyphs)
                return -1;
            const QPoint at = QPoint(wholePixelOf(x64), wholePixelOf(y64)) + mask->offset;
            const QRect whole(at, mask->coverage.size());
            const QRect covers = clippedToText(whole, rect, line);
            if (!covers.isEmpty() && !widget.contains(covers))
                return -1;
            for (int i = 0; i < count && !covers.isEmpty(); ++i) {
                if ((font.drawnAsOutline() || placed[i].outline)
                    && covers.intersects(placed[i].part.translated(placed[i].at)))
                    return -1;
            }
            placed[count++] = {
                mask, at, covers.translated(-at), font.drawnAsOutline(), &font, glyph, x64, y64
            };
            x64 += int(std::lround(font.advance(glyph) * 64.0));
        }
    }
    return count;
}

// After a plain drawing: the characters' advances in the three fonts, and the layout of
// these text widths, usable once its composition gives the plain drawing's pixels.
void ReadoutPainter::learn(QPainter &painter, const QString &mainText, const QString &extraText,
                           const MeasuredReadout &measured)
{
    QPaintDevice *device = painter.device();
    if (!device || !isWholePixelShift(painter.deviceTransform()))
        return;
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    if (!measuring)
        measuring = readoutGlyphFont(painter.font(), dpiX, dpiY);
    measuring->learn(mainText + extraText, device);

    double widths[2] = { 0.0, 0.0 };
    const QString *texts[2] = { &mainText, &extraText };
    for (int t = 0; t < 2; ++t) {
        for (const QChar c : *texts[t]) {
            const int glyph = readoutGlyph(c);
            if (glyph < 0)
                return;
            widths[t] += measuring->advance(glyph);
        }
    }
    if (Layout *known = layoutFor(widths[0], widths[1])) {
        known->mainFont->learn(mainText, device);
        known->extraFont->learn(extraText, device);
        // Its large glyphs' masks were taken from a drawing that glyphs loaded since may
        // have made otherwise: taken again from this one.
        if (known->fromText)
            known->composable = samePixels(*known, mainText, extraText, layoutArea);
        return;
    }

    Layout layout;
    layout.mainWidth = widths[0];
    layout.extraWidth = widths[1];
    layout.geometry = measured.geometry;
    const QRectF *rects[2] = { &layout.geometry.main, &layout.geometry.extra };
    const QSizeF *sizes[2] = { &measured.mainSize, &measured.extraSize };
    std::shared_ptr<GlyphFont> *fonts[2] = { &layout.mainFont, &layout.extraFont };
    bool usable = !measuring->kerns();
    for (int t = 0; t < 2; ++t) {
        const QRectF &rect = *rects[t];
        const QSizeF &size = *sizes[t];
        // The widths the layout is found by must be the ones Qt measured.
        usable = usable && widths[t] == size.width() && rect.width() > 0.0 && rect.height() > 0.0
            && size.height() > 0.0;
        QFont font;
        font.setPointSize(usable ? fittedPointSize(font.pointSizeF(), size, rect) : 1);
        *fonts[t] = readoutGlyphFont(font, dpiX, dpiY);
        (*fonts[t])->learn(*texts[t], device);
        usable = usable && !(*fonts[t])->kerns();
    }
    layout.composable = usable && samePixels(layout, mainText, extraText, layoutArea);
    if (layouts.size() >= layoutBudget)
        layouts.clear();
    layouts.push_back(layout);
}

// The masks, placed and blended as a paint would, onto `blank`.
QImage ReadoutPainter::composedCoverage(const QImage &blank, const Placed *placed, int count)
{
    QImage composed = blank;
    for (int i = 0; i < count; ++i)
        addCoverage(composed, placed[i].mask->coverage, placed[i].at, placed[i].part);
    return composed;
}

// Whether the masks, placed and blended as a paint would, give the coverage of the plain
// drawing of both texts. Where they do not, glyphs over 64 pixels that lie well apart take
// their masks from the plain drawing itself, and are checked again: drawn alone, such a
// glyph may come out a level or two lighter along some edges than in its text, as FreeType
// hints its outline after other glyphs. The layout then keeps to those masks.
bool ReadoutPainter::samePixels(Layout &layout, const QString &mainText, const QString &extraText,
                                const QSize &area) const
{
    layout.fromText = false;
    Placed placed[mostGlyphs];
    bool loaded = false;
    const int count = place(layout, mainText, extraText, placed, &loaded);
    if (loaded)
        readoutGlyphsMayHaveLoaded();
    if (count < 0 || area.isEmpty())
        return false;
    const GlyphFont &font = *layout.mainFont;
    QImage blank(area, QImage::Format_Alpha8);
    blank.setDotsPerMeterX(qRound(font.dpiX() / 0.0254));
    blank.setDotsPerMeterY(qRound(font.dpiY() / 0.0254));
    blank.fill(0);
    QImage plain = blank;
    QPainter drawing(&plain);
    drawing.setPen(Qt::black);
    drawing.setFont(layout.mainFont->font());
    drawing.drawText(layout.geometry.main, Qt::AlignCenter, mainText);
    drawing.setFont(layout.extraFont->font());
    drawing.drawText(layout.geometry.extra, Qt::AlignCenter, extraText);
    drawing.end();
    if (composedCoverage(blank, placed, count) == plain)
        return true;
    if (!takeLargeGlyphs(placed, count, plain))
        return false;
    layout.fromText = true;
    const int again = place(layout, mainText, extraText, placed, &loaded);
    layout.fromText = again == count && composedCoverage(blank, placed, again) == plain;
    return layout.fromText;
}

// The masks of the placed glyphs over 64 pixels taken from `plain`, each from its own pixels
// and one more around them; whether any had ink. Only where no such glyph is cut by its
// text's clip and each lies a few pixels apart from every other glyph, so that no pixel of a
// neighbour can be taken for its own.
bool ReadoutPainter::takeLargeGlyphs(const Placed *placed, int count, const QImage &plain)
{
    QRect regions[mostGlyphs];
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const Placed &large = placed[i];
        if (!large.outline || large.mask->coverage.isNull())
            continue;
        if (large.part != QRect(QPoint(0, 0), large.mask->coverage.size()))
            return false;
        const QRect own = large.part.translated(large.at);
        for (int j = 0; j < count; ++j) {
            if (j != i && !placed[j].part.isEmpty()
                && own.adjusted(-glyphsApart, -glyphsApart, glyphsApart, glyphsApart)
                       .intersects(placed[j].part.translated(placed[j].at)))
                return false;
        }
        regions[i] = own.adjusted(-1, -1, 1, 1) & plain.rect();
        any = true;
    }
    for (int i = 0; any && i < count; ++i) {
        if (placed[i].outline)
            placed[i].font->takeMask(placed[i].glyph, placed[i].x64, placed[i].y64, plain,
                                     regions[i]);
    }
    return any;
}
