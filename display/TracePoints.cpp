#include "TracePoints.h"

#include "ChCoord.h"
#include "PixelLine.h"
#include "ValueTrail.h"

#include <algorithm>

static_assert(TracePoints::capacity == ValueTrail::capacity,
              "one height is kept for each value of the trail");

TracePoints::Lines TracePoints::segments(const ValueTrail &trail, const QSize &size,
                                         const ChCoord &coord)
{
    follow(trail, size, coord);
    Lines lines;
    const quint64 first = trail.takenCount() - quint64(trail.size());
    for (int i = 1; i < trail.size(); ++i) {
        const std::optional<int> &from = up[(first + quint64(i) - 1) % capacity];
        const std::optional<int> &to = up[(first + quint64(i)) % capacity];
        if (from && to)
            lines.append(QLine(across[i - 1], *from, across[i], *to));
    }
    return lines;
}

void TracePoints::follow(const ValueTrail &trail, const QSize &size, const ChCoord &coord)
{
    const quint64 first = trail.takenCount() - quint64(trail.size());
    if (size != laidOutFor) {
        for (int i = 0; i < capacity; ++i) {
            // A place across is never undefined: the mapping is fixed and finite.
            across[i] = pixelCoordinate(coord.xToPixel(i), size.width()).value_or(0);
        }
        laidOutFor = size;
        placedUpTo = first;
    }
    for (quint64 n = std::max(placedUpTo, first); n < trail.takenCount(); ++n) {
        const double value = trail.at(int(n - first)).value;
        up[n % capacity] = pixelCoordinate(coord.yToPixel(value), size.height());
    }
    placedUpTo = trail.takenCount();
}
