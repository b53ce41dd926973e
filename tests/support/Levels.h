/*
 * Fills alert levels field by field; a blinking level is a steady one with its blink fields added.
 */
#pragma once

#include "config/AlertLevel.h"

#include <QColor>

// Alert levels built in code, for displays that need a level table without a configuration.
inline AlertLevel steadyLevel(double low, double high, const QColor &colour, int number = 1,
                              bool eventOnActivated = false)
{
    AlertLevel level;
    level.Level = number;
    level.RangeLow = low;
    level.RangeHigh = high;
    level.Color = colour;
    level.EventOnActivated = eventOnActivated;
    return level;
}

inline AlertLevel blinkingLevel(double low, double high, const QColor &colour,
                                const QColor &colour2, int cycle, bool eventWCycle = false)
{
    // The number and the activation event are not passed on, so a blinking level has Level 1 and
    // EventOnActivated false unless the caller changes them afterwards.
    AlertLevel level = steadyLevel(low, high, colour);
    level.Brink = true;
    level.Color2 = colour2;
    level.Cycle = cycle;
    level.EventWCycle = eventWCycle;
    return level;
}
