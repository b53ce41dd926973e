/*
 * Reads the port and the address of the metrics, each with its own fallback, so that a bad address
 * does not switch off a valid port.
 */
#include "config/MetricsConfig.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QSettings>

QHostAddress metricsAddressOf(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text.trimmed()))
        return QHostAddress();
    return address;
}

MetricsConfig readMetricsConfig(const QSettings &settings)
{
    MetricsConfig config;
    bool ok = false;
    // toUShort fails above 65535 instead of wrapping, so "70000" ends as port 0.
    const quint16 port
        = Convert::toText(settings.value(ConfigKeys::metricsPort, ConfigDefaults::metricsPort))
              .toUShort(&ok, 10);
    config.port = ok ? port : 0;
    config.address = metricsAddressOf(Convert::toText(
        settings.value(ConfigKeys::metricsAddress, ConfigDefaults::metricsAddress)));
    if (config.address.isNull())
        config.address = QHostAddress(ConfigDefaults::metricsAddress);
    return config;
}
