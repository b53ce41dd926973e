/*
 * Creates the metrics server if the configuration enables it, and logs either the endpoint it
 * serves or why it could not listen.
 */
#include "metrics/MetricsStart.h"

#include "config/MetricsConfig.h"
#include "metrics/MetricsServer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMetrics, "pelun.metrics")

namespace {

QString endpoint(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("%1:%2").arg(host, QString::number(port));
}

} // namespace

MetricsServer *startMetricsServer(const MetricsConfig &config, const MetricsSource &source,
                                  QObject *parent)
{
    if (!config.enabled())
        return nullptr;
    auto *server = new MetricsServer(source, parent);
    if (!server->listen(config.address, config.port)) {
        qCWarning(lcMetrics).noquote()
            << QStringLiteral("cannot serve metrics on %1: %2; going on without them")
                   .arg(endpoint(config.address, config.port), server->errorString());
        // Deleted only after the warning has read its errorString(); otherwise it would stay with
        // the parent, listening to nothing.
        delete server;
        return nullptr;
    }
    qCInfo(lcMetrics).noquote() << QStringLiteral("metrics served on http://%1/metrics")
                                       .arg(endpoint(config.address, config.port));
    return server;
}
