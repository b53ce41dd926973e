/*
 * Appends until the ring is full, then overwrites at `oldest`, which wraps from 199 to 0.
 */
#include "channel/ValueTrail.h"

ValueTrail::ValueTrail()
{
    ring.reserve(capacity);
}

void ValueTrail::take(const TakenValue &value)
{
    ++taken;
    if (ring.size() < capacity) {
        ring.append(value);
        return;
    }
    ring[oldest] = value;
    oldest = (oldest + 1) % capacity;
}
