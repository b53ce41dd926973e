/*
 * Reads the waits for stale values, reconnecting and missing answers, raising negative numbers to
 * 0.
 */
#include "config/SupervisionConfig.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

#include <algorithm>

SupervisionConfig readSupervisionConfig(const QSettings &settings)
{
    const auto milliseconds = [&settings](const QString &key, int fallback) {
        return std::max(0, Convert::toInteger(settings.value(key, fallback)));
    };
    // Bounded so that the default below stays an int.
    constexpr int longestCycle = 100000000;
    // Read first because the default of staleAfter is worked out from it. The cycle itself is not
    // returned, and it has no effect when staleAfter is set in the file.
    const int monitorCycle = std::min(
        longestCycle, milliseconds(ConfigKeys::monitorCycle, ConfigDefaults::monitorCycle));
    SupervisionConfig config;
    config.staleAfterMs
        = milliseconds(ConfigKeys::staleAfter, ConfigDefaults::staleAfter(monitorCycle));
    config.reconnectIntervalMs
        = milliseconds(ConfigKeys::reconnectInterval, ConfigDefaults::reconnectInterval);
    config.valueTimeoutMs = milliseconds(ConfigKeys::valueTimeout, ConfigDefaults::valueTimeout);
    return config;
}
