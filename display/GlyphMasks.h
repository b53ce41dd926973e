#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>

class QPaintDevice;

// The characters the readout's texts are made of: the digits, the blank, the point and the
// minus sign that is also the dash of "no value".
constexpr int readoutGlyphCount = 13;
// The character's place in that alphabet, or -1 for any other.
int readoutGlyph(QChar c);

// Positions in Qt's text layout are whole 64ths of a pixel (QFixed); the glyph origins of
// the readout are kept as such, and a 64th-pixel value splits into its whole pixel and its
// 64ths as floor division does.
int wholePixelOf(int sixtyFourths);
int subpixelOf(int sixtyFourths);

// The coverage one glyph leaves when Qt draws it alone with its origin at a given 64th of a
// pixel: `offset` is where the mask's top-left pixel lies from the whole pixel of the origin.
// A glyph without ink has a null coverage.
struct GlyphMask
{
    QImage coverage; // Format_Alpha8
    QPoint offset;
    int generation = 0;
};

// One font at one resolution, as the readout draws with it: the advances of the characters
// it has drawn, and their masks by glyph and 64th-pixel origin, shared by every display
// whose readout uses the font.
//
// What the masks may take from Qt and FreeType without changing their picture decides how
// they are made. Qt draws a glyph of up to 64 pixels from its glyph cache, at a position it
// rounds (64ths across, whole pixels down), and a larger one as its outline filled at 64ths
// of a pixel. Either way the glyph's pixels depend only on the glyph, the font and the 64ths
// of its origin, and moving the origin by whole pixels moves them along; so a glyph drawn
// alone at the same 64ths gives exactly its part of a whole text. But FreeType hints a large
// glyph's outline differently depending on the glyph last loaded at another size: a mask of
// a large glyph holds only while no glyph has been loaded since it was made
// (readoutGlyphStateGeneration), and is made again after.
class GlyphFont
{
public:
    GlyphFont(const QFont &font, int dpiX, int dpiY);

    const QFont &font() const { return drawnFont; }
    int dpiX() const { return resolutionX; }
    int dpiY() const { return resolutionY; }
    // Drawn as a filled outline rather than from Qt's glyph cache.
    bool drawnAsOutline() const { return outline; }

    // Whether the glyph has been drawn (and so loaded) in this font, and its advance then.
    bool knows(int glyph) const { return advances[glyph] >= 0.0; }
    double advance(int glyph) const { return advances[glyph]; }
    // Whether a pair of the known characters is laid out otherwise than their advances
    // side by side; such a font draws its texts plainly.
    bool kerns() const { return kerning; }
    // The line's ascent and height in pixels, once a text has been learnt.
    double ascent() const { return ascentPixels; }
    double lineHeight() const { return lineHeightPixels; }
    double pixels() const { return pixelSize; }
    // Takes note of the characters of a text that has just been drawn or measured plainly
    // in this font on the device.
    void learn(const QString &text, QPaintDevice *device);

    // The mask of a known glyph with its origin at x64, y64 (64ths of a pixel), made now if
    // there is none of the current generation. Null when it cannot be made: then the text is
    // drawn plainly. `made` tells whether it was made now.
    const GlyphMask *mask(int glyph, int x64, int y64, bool *made);
    // Keeps, as the glyph's mask at x64, y64 taken from a text, the coverage that `drawn`
    // holds within `region` (none for an empty one), where the glyph was drawn in its text
    // with its origin at x64, y64 of the image: for large glyphs that come out otherwise
    // drawn alone. Such masks are kept apart from the ones drawn alone.
    void takeMask(int glyph, int x64, int y64, const QImage &drawn, const QRect &region);
    // The mask taken from a text, while no glyph has been loaded since; else null.
    const GlyphMask *takenMask(int glyph, int x64, int y64) const;
    // The masks kept, at most 2 MiB of them: all are forgotten past that (none may be in use
    // while this runs).
    void keepBounded();

private:
    GlyphMask &keep(quint32 key, const QImage &coverage, QPoint offset);

    QFont drawnFont;
    int resolutionX;
    int resolutionY;
    double pixelSize;
    bool outline;
    bool kerning = false;
    double ascentPixels = 0.0;
    double lineHeightPixels = 0.0;
    std::array<double, readoutGlyphCount> advances;
    std::unordered_map<quint32, GlyphMask> masks;
    qsizetype maskBytes = 0;
};

// The font entry shared by every readout drawing with this font on a device of this
// resolution.
std::shared_ptr<GlyphFont> readoutGlyphFont(const QFont &font, int dpiX, int dpiY);

// A count that goes up whenever the readout drew text plainly or made a glyph mask from
// Qt's glyph cache, either of which may load glyphs into FreeType; masks of large glyphs
// from before are made again.
int readoutGlyphStateGeneration();
void readoutGlyphsMayHaveLoaded();

// A count that goes up whenever the application's fonts or screens change: readout layouts
// from before are forgotten.
int readoutFontEpoch();
