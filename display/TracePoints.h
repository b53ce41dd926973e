#pragma once

#include <QLine>
#include <QSize>
#include <QVarLengthArray>

#include <array>
#include <optional>

class ChCoord;
class ValueTrail;

// The trace's segments in whole pixels. A value's height on the display is worked out once,
// when the value is first drawn, and again only when the display's size changes; the
// positions across belong to the places in the trail, not to the values, and are worked out
// once per width.
class TracePoints
{
public:
    static constexpr int capacity = 200;
    using Lines = QVarLengthArray<QLine, capacity>;

    // The segments from each value kept in `trail` to the next, oldest first, as they lie on a
    // display of `size` whose mapping `coord` is set for that size. A segment with an
    // undefined end is left out.
    Lines segments(const ValueTrail &trail, const QSize &size, const ChCoord &coord);

private:
    void follow(const ValueTrail &trail, const QSize &size, const ChCoord &coord);

    QSize laidOutFor;
    // Across: one per place in the trail. Up: one per value, at (value number % capacity).
    std::array<int, capacity> across {};
    std::array<std::optional<int>, capacity> up {};
    // The values numbered below this (counted as the trail counts them) have their height.
    quint64 placedUpTo = 0;
};
