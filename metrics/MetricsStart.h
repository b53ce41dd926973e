#pragma once

class MetricsServer;
class MetricsSource;
class QObject;
struct MetricsConfig;

// The metrics server as the configuration asks for it: none when its port is 0, so that by
// default nothing listens. A port that cannot be had gives one pelun.metrics warning and no
// server, and the monitor goes on without one. The server is a child of `parent`.
MetricsServer *startMetricsServer(const MetricsConfig &config, const MetricsSource &source,
                                  QObject *parent);
