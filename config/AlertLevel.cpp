/*
 * Turns the settings of the alert levels into records and finds the one that holds a value.
 * readAlertLevelTable reads the list of names and has readAlertLevel fill one record for each, in
 * the order of the list, on which find() depends. Priorities, delays and deadbands out of range
 * become 0 on the way, so a record can differ from what was written.
 */
#include "config/AlertLevel.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

#include <algorithm>

AlertLevel readAlertLevel(const QSettings &settings, const QString &name)
{
    // The suffix is appended as it stands, so it has to bring the slash between section and key.
    const auto value = [&](const QString &suffix, const QVariant &fallback = QVariant()) {
        return settings.value(name + suffix, fallback);
    };
    AlertLevel level;
    level.Name = name;
    level.Level = Convert::toInteger(value(ConfigKeys::levelNumber, 0));
    const Convert::Range range = Convert::toRange(Convert::toList(value(ConfigKeys::levelRange)));
    level.RangeHigh = range.high;
    level.RangeLow = range.low;
    level.Brink = Convert::toFlag(value(ConfigKeys::levelBrink, 0));
    level.Color = Convert::toLevelColor(Convert::toList(value(ConfigKeys::levelColor)));
    level.Cycle = Convert::toInteger(value(ConfigKeys::levelCycle, 0));
    level.EventWCycle = Convert::toFlag(value(ConfigKeys::levelEventWCycle, 0));
    level.EventOnActivated = Convert::toFlag(value(ConfigKeys::levelEventOnActivated, 0));
    // For a level that does not blink the second colour is not even looked up and stays an invalid
    // QColor.
    if (level.Brink)
        level.Color2 = Convert::toLevelColor(Convert::toList(value(ConfigKeys::levelColor2)));
    level.Sound = Convert::toText(value(ConfigKeys::levelSound));
    level.Priority
        = Convert::toInteger(value(ConfigKeys::levelPriority, ConfigDefaults::levelPriority));
    // A priority outside 1 to 4 (a finding of the check) counts as none.
    if (level.Priority < 0 || level.Priority > AlertLevel::lowestPriority)
        level.Priority = 0;
    // Negative delays and deadbands (findings too) filter nothing.
    level.OnDelay = std::max(
        0, Convert::toInteger(value(ConfigKeys::levelOnDelay, ConfigDefaults::levelOnDelay)));
    level.OffDelay = std::max(
        0, Convert::toInteger(value(ConfigKeys::levelOffDelay, ConfigDefaults::levelOffDelay)));
    // std::max returns its first argument when the comparison fails, so a NaN becomes 0.0 as well.
    level.Deadband = std::max(
        0.0, Convert::toReal(value(ConfigKeys::levelDeadband, ConfigDefaults::levelDeadband)));
    return level;
}

AlertLevelTable readAlertLevelTable(const QSettings &settings)
{
    AlertLevelTable table;
    const QStringList names = Convert::toList(settings.value(ConfigKeys::levelNames));
    table.levels.reserve(names.size());
    // A name listed twice gives two records, so an index into the table is also an index into the
    // list of names.
    for (const QString &name : names)
        table.levels.append(readAlertLevel(settings, name));
    return table;
}

const AlertLevel *AlertLevelTable::find(double x) const
{
    // Bands are half-open: with 0 to 5 and 5 to 10, the value 5 falls in the second. A NaN falls
    // in none.
    const auto found = std::find_if(levels.cbegin(), levels.cend(),
                                    [x](const AlertLevel &level) { return level.contains(x); });
    // The pointer leads into levels and holds only as long as that vector lives unchanged.
    return found != levels.cend() ? &*found : nullptr;
}
