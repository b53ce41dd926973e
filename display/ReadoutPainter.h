#pragma once

#include "display/GlyphMasks.h"
#include "display/Readout.h"

#include <QObject>
#include <QSize>
#include <QString>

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
// the layout learnt from it is checked against a plain drawing before it is used (where
// glyphs over 64 pixels come out otherwise drawn alone, their masks are taken from that
// drawing, and taken again from a new one whenever glyphs may have loaded since). A text
// that stands out of its rectangle is cut to it, as Qt clips it. Painters that could draw
// other pixels (a scale, a clip, another pen, not a raster image, an image of 16 bits),
// kerning fonts and large glyphs that would overlap are drawn plainly every time.
class ReadoutPainter : public QObject
{
public:
    // Follows the display's font and screen changes.
    explicit ReadoutPainter(QWidget *display);

    void draw(QPainter &painter, const QSize &area, const QString &mainText,
              const QString &extraText, ReadoutRange range);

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
        // Its large glyphs' masks are taken from a plain drawing of its texts.
        bool fromText = false;
    };
    struct Placed;

    bool drawComposed(QPainter &painter, const QString &mainText, const QString &extraText,
                      ReadoutRange range);
    int place(const Layout &layout, const QString &mainText, const QString &extraText,
              Placed *placed, bool *loaded) const;
    void learn(QPainter &painter, const QString &mainText, const QString &extraText,
               const MeasuredReadout &measured);
    bool samePixels(Layout &layout, const QString &mainText, const QString &extraText,
                    const QSize &area) const;
    static QImage composedCoverage(const QImage &blank, const Placed *placed, int count);
    static bool takeLargeGlyphs(const Placed *placed, int count, const QImage &plain);
    Layout *layoutFor(double mainWidth, double extraWidth);
    void forget();

    QSize layoutArea;
    int fontEpoch = -1;
    std::shared_ptr<GlyphFont> measuring;
    std::vector<Layout> layouts;
};
