#pragma once

#include "display/CoverageBlend.h"
#include "display/GlyphMasks.h"
#include "display/Readout.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <vector>

class QPainter;
class QWidget;

// Draws a display's readout with the pixels of drawReadout, the plain drawing, at a cost
// that depends neither on the display's size nor on the value. Per display size it keeps
// the readout's layouts, one for each set of text widths (a blank, a digit and a minus sign
// are of different widths): the texts' rectangles, fitted fonts and lines. A paint then
// only adds up the characters' advances, places each glyph at its 64th of a pixel and
// blends black through that glyph's mask, straight into the window's image where it can.
//
// Whatever is new is drawn plainly first: a character or text width never drawn at a size,
// a display size, font or resolution. That plain drawing measures and loads exactly what
// the plain readout would, and in the same order, so that FreeType ends in the same state;
// the layout learnt from it is checked against a plain drawing before it is used. A text
// that stands out of its rectangle is cut to it, as Qt clips it. Painters that could draw
// other pixels (a scale, a clip, another pen, not a raster image, an image of 16 bits),
// kerning fonts and large glyphs that would overlap are drawn plainly every time.
class ReadoutPainter : public QObject
{
public:
    static constexpr int mostGlyphs = 8; // the characters of the readout's two texts

    // One glyph of a composed readout: its mask, where the mask's top-left pixel lies in the
    // widget, and the part of the mask that the text's clip leaves. Two glyphs with the same
    // font, glyph, 64ths, mask generation and place leave the same pixels.
    struct Glyph
    {
        const GlyphMask *mask = nullptr;
        QPoint at;
        QRect part; // in the mask's own pixels
        bool outline = false;
        const GlyphFont *font = nullptr;
        quint32 key = 0; // the glyph and its 64ths
        int generation = 0;

        QRect covers() const { return part.translated(at); }
        bool samePixels(const Glyph &other) const;
    };
    using Glyphs = QVarLengthArray<Glyph, mostGlyphs>;

    // Follows the display's font and screen changes.
    explicit ReadoutPainter(QWidget *display);

    // Draws the readout; where it was composed from masks, `composed` (if given) is left
    // with its glyphs, and is empty otherwise.
    void draw(QPainter &painter, const QSize &area, const QString &mainText,
              const QString &extraText, ReadoutRange range, Glyphs *composed = nullptr);
    // The glyphs that draw() would compose for these texts in an area of the size it drew
    // last, for a painter that it composes for; false where it would draw them plainly.
    bool composedGlyphs(const QSize &area, const QString &mainText, const QString &extraText,
                        Glyphs *glyphs);
    // The glyphs' pixels within `clip` (widget pixels), blended in their order.
    static void blend(const CoverageTarget &target, const Glyphs &glyphs, const QRect &clip);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layout
    {
        double mainWidth = 0.0; // the texts' widths as the painter's font measures them
        double extraWidth = 0.0;
        ReadoutGeometry geometry;
        std::shared_ptr<GlyphFont> mainFont;
        std::shared_ptr<GlyphFont> extraFont;
        bool composable = false;
    };
    bool drawComposed(QPainter &painter, const QString &mainText, const QString &extraText,
                      ReadoutRange range, Glyphs *composed);
    const Layout *composableLayout(const QString &mainText, const QString &extraText) const;
    const Layout *placeComposed(const QString &mainText, const QString &extraText, Glyphs *glyphs);
    bool place(const Layout &layout, const QString &mainText, const QString &extraText,
               Glyphs *placed, bool *loaded) const;
    void learn(QPainter &painter, const QString &mainText, const QString &extraText,
               const MeasuredReadout &measured);
    bool samePixels(const Layout &layout, const QString &mainText, const QString &extraText,
                    const QSize &area) const;
    const Layout *layoutFor(double mainWidth, double extraWidth) const;
    void forget();

    QSize layoutArea;
    int fontEpoch = -1;
    std::shared_ptr<GlyphFont> measuring;
    std::vector<Layout> layouts;
};
