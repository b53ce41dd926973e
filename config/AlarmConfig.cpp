/*
 * Reads three whole numbers from the settings through one helper, which puts the default in place
 * of an unusable one.
 */
#include "config/AlarmConfig.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

AlarmConfig readAlarmConfig(const QSettings &settings)
{
    const auto positive = [&settings](const QString &key, int fallback) {
        const int number = Convert::toInteger(settings.value(key, fallback));
        // Each key falls back by itself: a flood count of 0 beside 5 minutes gives the default
        // count within 5 minutes.
        return number >= 1 ? number : fallback;
    };
    AlarmConfig config;
    config.maxShelveHours = positive(ConfigKeys::maxShelve, ConfigDefaults::maxShelveHours);
    config.floodAlarms = positive(ConfigKeys::floodAlarms, ConfigDefaults::floodAlarms);
    config.floodMinutes = positive(ConfigKeys::floodMinutes, ConfigDefaults::floodMinutes);
    return config;
}
