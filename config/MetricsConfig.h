#pragma once

#include <QHostAddress>

class QSettings;

// Where the metrics for Prometheus are served, from [General]: "Metrics Port" (0, the
// default, serves nothing and opens no port) and "Metrics Address".
struct MetricsConfig
{
    quint16 port = 0;
    QHostAddress address;

    bool enabled() const { return port != 0; }
};

// A port that is not a number from 0 to 65535 counts as 0; an address that is not an IP
// address counts as the default, the loopback address, so that a slip never opens the port
// to more than it would by default.
MetricsConfig readMetricsConfig(const QSettings &settings);

// The address as readMetricsConfig reads it, or a null address when it is not an IP address.
QHostAddress metricsAddressOf(const QString &text);
