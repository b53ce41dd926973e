/*
 * Runs the server for a test: start() writes an adapted copy of the example's configuration into a
 * temporary folder, launches the binary on it and polls until it is ready. That poll and groups()
 * both go through get(), which asks the port that start() picked, so groups() is of use only after
 * a successful start.
 */
#include "AlertmanagerProcess.h"

#include "LoopbackHttp.h"
#include "loopback/BoundedWait.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkProxy>

AlertmanagerProcess::AlertmanagerProcess(const QString &binary, const QString &examplesFolder)
    : binary(binary)
    , examples(examplesFolder)
{
    network.setProxy(QNetworkProxy::NoProxy);
    process.setProcessChannelMode(QProcess::MergedChannels);
}

AlertmanagerProcess::~AlertmanagerProcess()
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

bool AlertmanagerProcess::start(quint16 webhookPort)
{
    QFile example(examples + QStringLiteral("/alertmanager/alertmanager.yml"));
    if (!example.open(QIODevice::ReadOnly))
        return false;
    QByteArray config = example.readAll();
    config.replace("http://127.0.0.1:5001/",
                   "http://127.0.0.1:" + QByteArray::number(webhookPort) + "/");
    const QString file = dir.filePath(QStringLiteral("alertmanager.yml"));
    QFile written(file);
    listenPort = freePort();
    if (!dir.isValid() || !written.open(QIODevice::WriteOnly)
        || written.write(config) != config.size() || listenPort == 0)
        return false;
    // Closing flushes the file, which the child reads as soon as it runs.
    written.close();
    process.start(binary,
                  { QStringLiteral("--config.file=") + file,
                    QStringLiteral("--storage.path=") + dir.filePath(QStringLiteral("data")),
                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(listenPort),
                    QStringLiteral("--cluster.listen-address="),
                    QStringLiteral("--log.level=warn") });
    // The poll also ends when the process exits, so a failed start is told at once and not after
    // 30 s; the last check tells the two ends apart.
    return process.waitForStarted(10000)
        && waitUntil([this] { return process.state() != QProcess::Running || get("/-/ready"); },
                     30000)
        && process.state() == QProcess::Running;
}

// No answer gives nullopt; a body that is not a JSON array gives an empty array.
std::optional<QJsonArray> AlertmanagerProcess::groups()
{
    const std::optional<QByteArray> body = get("/api/v2/alerts/groups");
    if (!body)
        return std::nullopt;
    return QJsonDocument::fromJson(*body).array();
}

std::optional<QByteArray> AlertmanagerProcess::get(const QByteArray &path)
{
    return loopbackGet(network, listenPort, path, 2000);
}
