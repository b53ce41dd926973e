/*
 * Stores a raw value as nothing but its display value whenever ratio and rounding bring back the
 * same bits. encode() proves that with workedBack(), the function decode() later relies on, and
 * puts every record that fails in a list by slot.
 */
#include "history/RawLevelCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int mostDecimals = 6;

// Compares bytes, so -0.0 differs from 0.0 and a NaN matches an identical NaN, unlike with ==.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// 10 to the fewest decimal places (up to six) that hold `raw` exactly, 1 when none do.
double decimalScaleOf(double raw)
{
    double scale = 1.0;
    for (int places = 0; places <= mostDecimals; ++places, scale *= 10.0) {
        // 12.25 gives 12 at scale 1 and 12.2 at 10, then comes back at 100 as 1225 / 100.
        if (sameBits(std::nearbyint(raw * scale) / scale, raw))
            return scale;
    }
    return 1.0;
}

} // namespace

double RawLevelCodec::workedBack(float shown) const
{
    // A zero works back to zero whatever the ratio, so it needs none learned.
    if (shown == 0.0f)
        return 0.0;
    // Rounding removes the float's error: 1.234f times a ratio of 1000 is about 1233.99997, which
    // becomes 1234.
    const double scaled = double(shown) * ratio;
    return decimalScale == 1.0 ? std::nearbyint(scaled)
                               : std::nearbyint(scaled * decimalScale) / decimalScale;
}

int RawLevelCodec::levelIndex(qint32 level)
{
    const auto end = levels + levelCount;
    const auto found = std::find(levels, end, level);
    if (found != end)
        return int(found - levels);
    // A new level with the table full: encode() then makes the record an exception.
    if (levelCount == levelCodes)
        return -1;
    levels[levelCount] = level;
    return levelCount++;
}

RawLevelCodec::Code RawLevelCodec::encode(quint16 slot, float shown, double raw, qint32 level,
                                          double ratio)
{
    // Learned once only, because records already encoded are decoded with the same ratio and
    // decimal scale.
    if (!learned && std::isfinite(ratio) && ratio != 0.0 && std::isfinite(raw)) {
        this->ratio = ratio;
        decimalScale = decimalScaleOf(raw);
        learned = true;
    }
    const int index = levelIndex(level);
    const bool fits = (shown == 0.0f || learned) && sameBits(workedBack(shown), raw);
    if (index >= 0 && fits)
        return { quint32(index), false };
    // Appending keeps the list sorted only while slots increase; decode() searches it by halves.
    exceptions.push_back({ slot, level, raw });
    return { 0, true };
}

void RawLevelCodec::decode(quint16 slot, float shown, Code code, double *raw, qint32 *level) const
{
    if (!code.exception) {
        *raw = workedBack(shown);
        *level = levels[code.level];
        return;
    }
    const auto found = std::lower_bound(
        exceptions.begin(), exceptions.end(), slot,
        [](const Exception &exception, quint16 key) { return exception.slot < key; });
    *raw = found->raw;
    *level = found->level;
}

void RawLevelCodec::dropException(quint16 slot)
{
    // Slots increase, so only the last entry can match. Left in place, it would be found before
    // the entry a second encode() adds for this slot.
    if (!exceptions.empty() && exceptions.back().slot == slot)
        exceptions.pop_back();
}
