#pragma once

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QtGlobal>

#include <optional>

class QPainter;

// Whether a painter whose system clip is `systemClip` (empty: no clip) may write all of a
// widget at `inDevice` (device pixels), or all of `written` (widget pixels) where that is
// given: the part the paint is to write.
bool isOpen(const QRegion &systemClip, const QRect &inDevice, const QRegion &written);

// The pixels of a widget `area` in the image that a painter paints on, for drawing opaque
// colours straight into them: only where that gives exactly the painter's pixels, that is a
// painter that paints unscaled (moved by whole pixels at most) into a 32-bit raster image,
// without a clip of its own, opacity or composition, and with all of the area open to it, or
// all of `written` (widget pixels) where only that part is written.
class DirectImage
{
public:
    static std::optional<DirectImage> of(QPainter &painter, const QSize &area,
                                         const QRegion &written = QRegion());

    // One opaque pixel; x and y lie within the area.
    void plot(int x, int y, QRgb colour) const { row(y)[x] = colour; }
    // The pixels x1 to x2 (both included) of row y, which lie within the area.
    void fillSpan(int y, int x1, int x2, QRgb colour) const;

    // Each grid line (horizontal, one pixel high, both ends included, as the painter fills
    // QRect(line.p1(), line.p2())) in the opaque `colour`, clipped to the area, as the
    // painter's fills would draw them.
    void fillGrid(QRgb colour, const QLine *gridLines, int count) const;
    // The same within `clip` only.
    void fillGrid(QRgb colour, const QLine *gridLines, int count, const QRect &clip) const;
    // Every pixel of `part`, which lies within the area.
    void fillRect(const QRect &part, QRgb colour) const;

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
