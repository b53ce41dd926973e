#pragma once

#include "config/AlertLevel.h"
#include "config/ConfigKeys.h"

#include <QString>

#include <cmath>

class AlarmHistory;

// What a trend window shows beside a channel's history: whose it is, the level bands, how
// display values translate back into the channel's own units, and its alarms.
struct TrendChannel
{
    QString moduleName;
    AlertLevelTable levels;
    double fullScale = ConfigDefaults::fullScale; // raw value that reads 10 on the display scale
    QString unit; // "Unit" of the module; empty: no axis in raw units
    // The channel's alarm entries, exits and acknowledgements; null: none are marked.
    const AlarmHistory *alarms = nullptr;

    // A display value in the channel's raw units.
    double raw(double displayValue) const { return displayValue * fullScale / 10.0; }
    // A full scale of 0 or one that is not finite gives no raw value to show.
    bool hasRawAxis() const
    {
        return !unit.isEmpty() && std::isfinite(fullScale) && fullScale != 0.0;
    }
};
