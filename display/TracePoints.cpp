/*
 * Keeps the trace's pixel heights in a ring indexed by value number, so that a paint converts only
 * the values that arrived since the last one. The ring is brought up to date first, then
 * neighbouring places are joined.
 */
#include "display/TracePoints.h"

#include "channel/ValueTrail.h"
#include "display/ChCoord.h"
#include "display/PixelLine.h"

#include <algorithm>

static_assert(TracePoints::capacity == ValueTrail::capacity,
              "one height is kept for each value of the trail");

TracePoints::Lines TracePoints::segments(const ValueTrail &trail, const QSize &size,
                                         const ChCoord &coord)
{
    follow(trail, size, coord);
    Lines lines;
    if (trail.isEmpty())
        return lines;
    // The heights are a ring: one division for the oldest value, then steps round it.
    int slot = int((trail.takenCount() - quint64(trail.size())) % capacity);
    // With 250 values taken and 200 kept, the walk starts at slot 50 and wraps from 199 to 0.
    const std::optional<int> *from = &up[size_t(slot)];
    for (int i = 1; i < trail.size(); ++i) {
        slot = slot + 1 == capacity ? 0 : slot + 1;
        const std::optional<int> &to = up[size_t(slot)];
        if (*from && to)
            lines.append(QLine(across[i - 1], **from, across[i], *to));
        from = &to;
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
        // A new size outdates the heights too, so placing restarts at the oldest value kept.
        placedUpTo = first;
    }
    // After a gap longer than the trail, placedUpTo lies below first; starting there would make
    // the index into the trail negative.
    for (quint64 n = std::max(placedUpTo, first); n < trail.takenCount(); ++n) {
        const double value = trail.at(int(n - first)).value;
        up[n % capacity] = pixelCoordinate(coord.yToPixel(value), size.height());
    }
    placedUpTo = trail.takenCount();
}
