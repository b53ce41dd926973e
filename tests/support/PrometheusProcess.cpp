/*
 * Writes a configuration, runs the binary on it and asks the running server for its state over
 * HTTP. start() makes up to three attempts through startOnce(), each with a newly chosen port, and
 * get() sends every request to the port of the latest one, so waitForUp() and query() belong after
 * start(). The alert and interval settings are merely stored until config() reads them at a start.
 * The child's output gathers in one buffer across attempts.
 */
#include "PrometheusProcess.h"

#include "LoopbackHttp.h"
#include "loopback/BoundedWait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QUrl>

#include <algorithm>

QByteArray PrometheusProcess::config() const
{
    const QByteArray interval = QByteArray::number(intervalMs) + "ms\n";
    QByteArray text = "global:\n";
    text += "  scrape_interval: " + interval;
    text += "  scrape_timeout: " + interval;
    text += "  evaluation_interval: " + interval;
    text += "scrape_configs:\n"
            "  - job_name: pelun\n"
            "    static_configs:\n"
            "      - targets: [";
    for (int i = 0; i < targets.size(); ++i)
        text += (i ? ", '127.0.0.1:" : "'127.0.0.1:") + QByteArray::number(targets.at(i)) + '\'';
    text += "]\n";
    // Port 0 stands for no alerting, and then both the rules and the Alertmanager are left out.
    if (alertmanagerPort != 0)
        text += "rule_files: ['" + rules.toUtf8()
            + "']\n"
              "alerting:\n"
              "  alertmanagers:\n"
              "    - static_configs:\n"
              "        - targets: ['127.0.0.1:"
            + QByteArray::number(alertmanagerPort) + "']\n";
    return text;
}

void PrometheusProcess::sendAlerts(const QString &rulesFile, quint16 port)
{
    rules = rulesFile;
    alertmanagerPort = port;
}

PrometheusProcess::PrometheusProcess(const QString &binary)
    : binary(binary)
{
    // Straight to 127.0.0.1, whatever proxy the environment names.
    network.setProxy(QNetworkProxy::NoProxy);
    // Error output arrives in the same stream, so output() shows it in place among the rest.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [this] { written += process.readAll(); });
}

PrometheusProcess::~PrometheusProcess()
{
    // Stopped while all members still exist: `written`, which the read handler appends to, is
    // destroyed before `process`, and the data folder after it.
    stop();
}

bool PrometheusProcess::start(const QVector<quint16> &targetPorts, int timeoutMs)
{
    targets = targetPorts;
    // Each attempt has the whole `timeoutMs` to become ready, so three of 30000 ms can take over
    // 90 s. The stop() in between matters because a QProcess cannot be started while it still
    // runs.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(timeoutMs))
            return true;
        stop();
    }
    return false;
}

bool PrometheusProcess::startOnce(int timeoutMs)
{
    if (!dir.isValid())
        return false;
    QFile file(dir.filePath(QStringLiteral("prometheus.yml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config()) < 0)
        return false;
    file.close();
    // Free a moment ago: Prometheus takes it, or start() tries another.
    listenPort = freePort();
    if (listenPort == 0)
        return false;
    process.start(binary,
                  { QStringLiteral("--config.file=") + file.fileName(),
                    QStringLiteral("--storage.tsdb.path=") + dir.filePath(QStringLiteral("data")),
                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(listenPort),
                    QStringLiteral("--rules.alert.resend-delay=1s"),
                    QStringLiteral("--log.level=warn") });
    if (!process.waitForStarted(10000))
        return false;
    return waitUntil(
               [this] {
                   // A child that has exited, for instance because its port was taken, ends the
                   // wait at once; the state check after the wait turns that into a failure.
                   if (process.state() != QProcess::Running)
                       return true;
                   // An HTTP error status gives no value here, so any value means that the server
                   // reports itself ready.
                   const std::optional<QByteArray> ready = get("/-/ready", 1000);
                   return ready.has_value();
               },
               timeoutMs)
        && process.state() == QProcess::Running;
}

bool PrometheusProcess::waitForUp(int timeoutMs)
{
    return waitUntil(
        [this] {
            // The size must match first, because all_of holds for an empty list: before the first
            // scrapes `up` has no samples. Values are compared as text, the form in which the API
            // sends them.
            const auto samples = query(QStringLiteral("up{job=\"pelun\"}"), 1000);
            return samples && samples->size() == targets.size()
                && std::all_of(samples->cbegin(), samples->cend(),
                               [](const PromSample &up) { return up.value == QLatin1String("1"); });
        },
        timeoutMs);
}

std::optional<QVector<PromSample>> PrometheusProcess::query(const QString &promql, int timeoutMs)
{
    // Every reserved character encoded: a "+" left as it is would read as a blank.
    const std::optional<QByteArray> body
        = get("/api/v1/query?query=" + QUrl::toPercentEncoding(promql), timeoutMs);
    if (!body)
        return std::nullopt;
    // A body that is not JSON parses to an empty object, fails the status check and so gives none.
    // A successful query that matches nothing gives an empty list instead.
    const QJsonObject answer = QJsonDocument::fromJson(*body).object();
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        return std::nullopt;
    QVector<PromSample> samples;
    const QJsonArray result
        = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
    for (const QJsonValue &entry : result) {
        const QJsonObject sample = entry.toObject();
        // Each value is a pair of time and text: [1700000000.5, "1"] gives "1". This is the shape
        // of an instant vector, so the query should yield one.
        samples.append({ sample.value(QStringLiteral("metric")).toObject(),
                         sample.value(QStringLiteral("value")).toArray().at(1).toString() });
    }
    return samples;
}

std::optional<QByteArray> PrometheusProcess::get(const QByteArray &pathAndQuery, int timeoutMs)
{
    return loopbackGet(network, listenPort, pathAndQuery, timeoutMs);
}

void PrometheusProcess::stop()
{
    // Makes a repeated stop harmless, such as the destructor's after an explicit one.
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks first, so that Prometheus can shut down in order, and kills it only after 10 s; the
    // whole stop takes at most about 15 s.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString PrometheusProcess::output()
{
    // Fetches what the child wrote since the read handler last ran, which needs the event loop.
    written += process.readAll();
    return QString::fromUtf8(written);
}
