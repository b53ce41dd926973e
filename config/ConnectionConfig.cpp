/*
 * Reads the four connection texts, each falling back to its default only when the key is missing;
 * a present but empty value is kept.
 */
#include "config/ConnectionConfig.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

ConnectionConfig readConnectionConfig(const QSettings &settings)
{
    const auto text = [&settings](const QString &key, const QString &fallback) {
        return Convert::toText(settings.value(key, fallback));
    };
    ConnectionConfig config;
    config.ip = text(ConfigKeys::kovraIp, ConfigDefaults::kovraIp);
    config.port = text(ConfigKeys::kovraPort, ConfigDefaults::kovraPort);
    // Goes into a line on the wire, so line breaks and NULs are removed here.
    config.nodeName
        = Convert::toWireText(settings.value(ConfigKeys::nameOnKovra, ConfigDefaults::nameOnKovra));
    config.keyFile = text(ConfigKeys::keyFile, ConfigDefaults::keyFile);
    return config;
}
