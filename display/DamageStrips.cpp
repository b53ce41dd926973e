/*
 * Collects changed areas as one vertical range per strip. reset() sizes the strips and must come
 * first; add() and addDifferences() then widen the ranges in any order, and rects() turns the
 * touched ones into rectangles.
 */
#include "display/DamageStrips.h"

#include <algorithm>
#include <cstring>
#include <limits>

void DamageStrips::reset(int displayWidth)
{
    width = std::max(displayWidth, 0);
    // Rounded up, so a last, narrower strip covers the rest: a width of 20 gives 3 strips, the
    // last 4 pixels wide.
    const int strips = (width + stripWidth - 1) / stripWidth;
    // The extremes make the first span set both ends, and leave top above bottom in a strip that
    // nothing touched.
    top.fill(std::numeric_limits<int>::max(), strips);
    bottom.fill(std::numeric_limits<int>::min(), strips);
}

void DamageStrips::add(const QLine *lines, int count, int displayBottom)
{
    for (int k = 0; k < count; ++k) {
        const QLine &line = lines[k];
        // Clipping also keeps the strip indexes in range; a segment wholly outside ends up with
        // its ends reversed and is skipped.
        const int x1 = std::max(std::min(line.x1(), line.x2()), 0);
        const int x2 = std::min(std::max(line.x1(), line.x2()), width - 1);
        const int y1 = std::max(std::min(line.y1(), line.y2()), 0);
        const int y2 = std::min(std::max(line.y1(), line.y2()), displayBottom);
        if (x1 <= x2 && y1 <= y2)
            addSpan(x1, x2, y1, y2);
    }
}

void DamageStrips::addSpan(int x1, int x2, int y1, int y2)
{
    for (int strip = x1 / stripWidth; strip <= x2 / stripWidth; ++strip) {
        top[strip] = std::min(top[strip], y1);
        bottom[strip] = std::max(bottom[strip], y2);
    }
}

// Row by row, a strip at a time: a strip's rows compare as whole blocks of memory.
void DamageStrips::addDifferences(const QImage &one, const QImage &other)
{
    const int rows = std::min(one.height(), other.height());
    const int across = std::min({ one.width(), other.width(), width });
    for (int y = 0; y < rows; ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(one.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(other.constScanLine(y));
        for (int left = 0; left < across; left += stripWidth) {
            const int count = std::min(stripWidth, across - left);
            // One differing pixel marks the whole strip for this row; left is a multiple of the
            // strip width, so it names exactly that strip.
            if (std::memcmp(a + left, b + left, size_t(count) * sizeof(QRgb)) != 0)
                addSpan(left, left, y, y);
        }
    }
}

QVector<QRect> DamageStrips::rects() const
{
    QVector<QRect> touched;
    for (int strip = 0; strip < top.size(); ++strip) {
        if (top[strip] > bottom[strip])
            continue;
        const int left = strip * stripWidth;
        // QRect's corners are inclusive, hence the - 1: at width 20, strip 2 spans 16 to 19.
        touched << QRect(QPoint(left, top[strip]),
                         QPoint(std::min(left + stripWidth, width) - 1, bottom[strip]));
    }
    return touched;
}
