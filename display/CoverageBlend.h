#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// Black blended through a coverage mask (Format_Alpha8) as Qt's raster engine blends a solid
// black pen's text or fill of the same coverage with SourceOver: per channel
// d * (255 - c) / 255 with Qt's rounding, the alpha channel topped up by c.

// Where blendBlack may write: the image that the painter paints on, when it paints unscaled
// into a 32-bit premultiplied or opaque raster image, with no clip of its own, SourceOver at
// full opacity, and all of the widget `area` open to it. The painter's device transform gives
// the widget's place in the image.
class CoverageTarget
{
public:
    static CoverageTarget of(QPainter &painter, const QSize &area);

    bool isValid() const { return bits != nullptr; }
    // The mask's pixels at `at` (widget pixels); the mask must lie within the widget area.
    void blendBlack(const QImage &coverage, QPoint at) const;
    // Only the mask's pixels within `part` (the mask's own pixels), as a clip would leave
    // them; that part must lie within the widget area.
    void blendBlack(const QImage &coverage, QPoint at, const QRect &part) const;

private:
    uchar *bits = nullptr;
    qsizetype stride = 0;
    QPoint offset;
};

// Whether the painter's text comes out as black blended through its coverage: a raster
// painter unless it paints into an image of another format than 32-bit premultiplied or
// opaque (Qt blends text into 16-bit pixels with roundings of its own).
bool blendsTextAsCoverage(QPainter &painter);

// The same blending of one 32-bit pixel, for the tests to hold Qt's own against.
quint32 blendBlackPixel(quint32 destination, int coverage);
