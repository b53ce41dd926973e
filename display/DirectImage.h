#pragma once

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QSize>
#include <QtGlobal>

#include <optional>

class QPainter;

// The pixels of a widget `area` in the image that a painter paints on, for drawing opaque
// colours straight into them: only where that gives exactly the painter's pixels, that is a
// painter that paints unscaled (moved by whole pixels at most) into a 32-bit raster image,
// without a clip of its own, opacity or composition, and with all of the area open to it.
class DirectImage
{
public:
    static std::optional<DirectImage> of(QPainter &painter, const QSize &area);

    // One opaque pixel; x and y lie within the area.
    void plot(int x, int y, QRgb colour) const { row(y)[x] = colour; }
    // The pixels x1 to x2 (both included) of row y, which lie within the area.
    void fillSpan(int y, int x1, int x2, QRgb colour) const;

    // Each grid line (horizontal, one pixel high, both ends included, as the painter fills
    // QRect(line.p1(), line.p2())) in the opaque `colour`, clipped to the area, as the
    // painter's fills would draw them.
    void fillGrid(QRgb colour, const QLine *gridLines, int count) const;

private:
    DirectImage(uchar *bits, qsizetype stride, QPoint offset, QSize area);

    QRgb *row(int y) const
    {
        return reinterpret_cast<QRgb *>(bits + qsizetype(y + offset.y()) * stride) + offset.x();
    }

    uchar *bits;
    qsizetype stride;
    QPoint offset;
    QSize area;
};
