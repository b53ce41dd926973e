/*
 * Reads the history length as written, and separately as a value limited for use.
 */
#include "config/HistoryConfig.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

#include <algorithm>

namespace HistoryConfig {

int writtenHours(const QSettings &settings)
{
    return Convert::toInteger(settings.value(ConfigKeys::history, ConfigDefaults::historyHours));
}

int readHours(const QSettings &settings)
{
    // 12000 gives 168, and -5 gives 1.
    return std::clamp(writtenHours(settings), fewestHours, mostHours);
}

} // namespace HistoryConfig
