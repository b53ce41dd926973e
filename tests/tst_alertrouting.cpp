#include "ConstantCounter.h"
#include "IniFile.h"
#include "LoopbackHttp.h"
#include "PrometheusProcess.h"
#include "SimProcess.h"
#include "loopback/BoundedWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How often Prometheus scrapes the monitor and evaluates the rules.
constexpr int evaluationMs = 250;

// The example's rules with every wait ("for") 240 times shorter, a minute as one evaluation,
// so that an outage is alerted on within a second or two and in the same order: the shortest
// wait still spans a whole evaluation.
QByteArray quickRules()
{
    QString rules = QString::fromUtf8(
        contentsOf(QStringLiteral(PELUN_EXAMPLES "/prometheus/pelun-rules.yml")));
    // Minutes only: a wait in milliseconds ends in "ms", not in "m".
    const QRegularExpression wait(QStringLiteral("for: (\\d+)m$"),
                                  QRegularExpression::MultilineOption);
    QRegularExpressionMatch match;
    while ((match = wait.match(rules)).hasMatch())
        rules.replace(match.capturedStart(), match.capturedLength(),
                      QStringLiteral("for: %1ms").arg(match.captured(1).toInt() * evaluationMs));
    return rules.toUtf8();
}

// Debian's Alertmanager as a child process on a free loopback port, without the port of its
// cluster, reading the example's configuration with its receivers on `webhookPort`.
class AlertmanagerProcess
{
public:
    AlertmanagerProcess()
    {
        network.setProxy(QNetworkProxy::NoProxy);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~AlertmanagerProcess()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }

    bool start(quint16 webhookPort)
    {
        QByteArray config
            = contentsOf(QStringLiteral(PELUN_EXAMPLES "/alertmanager/alertmanager.yml"));
        config.replace("http://127.0.0.1:5001/",
                       "http://127.0.0.1:" + QByteArray::number(webhookPort) + "/");
        const QString file = dir.filePath(QStringLiteral("alertmanager.yml"));
        listenPort = freePort();
        if (!dir.isValid() || !write(file, config) || listenPort == 0)
            return false;
        process.start(QStringLiteral(PELUN_ALERTMANAGER),
                      { QStringLiteral("--config.file=") + file,
                        QStringLiteral("--storage.path=") + dir.filePath(QStringLiteral("data")),
                        QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(listenPort),
                        QStringLiteral("--cluster.listen-address="),
                        QStringLiteral("--log.level=warn") });
        return process.waitForStarted(10000)
            && waitUntil([this] { return process.state() != QProcess::Running || get("/-/ready"); },
                         30000)
            && process.state() == QProcess::Running;
    }

    // The alert groups as the API gives them, each alert with its state.
    std::optional<QJsonArray> groups()
    {
        const std::optional<QByteArray> body = get("/api/v2/alerts/groups");
        if (!body)
            return std::nullopt;
        return QJsonDocument::fromJson(*body).array();
    }

    quint16 port() const { return listenPort; }
    QString output() { return QString::fromUtf8(process.readAll()); }

private:
    std::optional<QByteArray> get(const QByteArray &path)
    {
        return loopbackGet(network, listenPort, path, 2000);
    }

    QTemporaryDir dir;
    QProcess process;
    QNetworkAccessManager network;
    quint16 listenPort = 0;
};

// What Alertmanager holds of one outage: the group names of the groups with an alert that
// notifies (neither inhibited nor silenced), and the alerts that another one inhibits.
struct Outage
{
    QStringList notifying; // "alertname instance" of each such group
    QStringList inhibited; // "alertname module" of each such alert
};

Outage outageOf(const QJsonArray &groups)
{
    Outage outage;
    for (const QJsonValue &group : groups) {
        const QJsonObject labels = group[QLatin1String("labels")].toObject();
        bool notifies = false;
        for (const QJsonValue &alert : group[QLatin1String("alerts")].toArray()) {
            const QJsonObject status = alert[QLatin1String("status")].toObject();
            if (status[QLatin1String("state")].toString() == QLatin1String("active"))
                notifies = true;
            else if (!status[QLatin1String("inhibitedBy")].toArray().isEmpty())
                outage.inhibited.append(
                    alert[QLatin1String("labels")][QLatin1String("alertname")].toString()
                    + QLatin1Char(' ')
                    + alert[QLatin1String("labels")][QLatin1String("module")].toString());
        }
        if (notifies)
            outage.notifying.append(labels[QLatin1String("alertname")].toString() + QLatin1Char(' ')
                                    + labels[QLatin1String("instance")].toString());
    }
    outage.inhibited.sort();
    return outage;
}

} // namespace

// The example's alert rules and its Alertmanager routing, run by a real Prometheus and a real
// Alertmanager against a headless monitor and the simulated server: when the server dies, its
// one cause is one notification group, and the stale channels it causes are inhibited; when
// the monitor dies then, the one group is the monitor's.
//
// The monitor has no alert levels: its only alerts are about itself and its channels.
class AlertRoutingTest : public QObject
{
    Q_OBJECT

private slots:
    void serverLossIsOneNotification();
};

void AlertRoutingTest::serverLossIsOneNotification()
{
    if (QByteArray(PELUN_PROMETHEUS).isEmpty() || QByteArray(PELUN_ALERTMANAGER).isEmpty())
        QSKIP("prometheus or prometheus-alertmanager was not found (Debian packages prometheus "
              "and prometheus-alertmanager, scripts/setup prometheus)");
    IniFile files(constantCounterDrivers, QStringLiteral("drivers.ini"));
    files.writeBeside(QStringLiteral("Pelun.key"), "routing-0 routing-1\n");
    files.writeBeside(QStringLiteral("pelun-rules.yml"), quickRules());
    SimProcess sim(QStringLiteral(KOVRA_SIM_BINARY));
    QVERIFY(sim.start(
        { "--port", "0", "--keys", files.folder() + "/Pelun.key", "--config", files.path() }));
    const quint16 metricsPort = freePort();
    QVERIFY(metricsPort != 0);
    files.writeBeside(QStringLiteral("Pelun.ini"),
                      "[General]\nKovra IP=127.0.0.1\nKovra Port=" + QByteArray::number(sim.port())
                          + "\nKey File=" + files.folder().toUtf8() + "/Pelun\nMetrics Port="
                          + QByteArray::number(metricsPort)
                          // Stale soon after the server's loss, as the quicker rules expect.
                          + "\nStale After=500\n" + constantCounterModules);

    QProcess pelun;
    pelun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pelun.start(QStringLiteral(PELUN_BINARY),
                { QStringLiteral("--headless"), QStringLiteral("-c"),
                  files.folder() + QStringLiteral("/Pelun.ini") });
    QVERIFY(pelun.waitForStarted(5000));

    // The receivers' port is free: their notifications are refused, which Alertmanager only
    // logs, and nothing else on this machine hears them.
    const quint16 webhookPort = freePort();
    AlertmanagerProcess alertmanager;
    QVERIFY2(alertmanager.start(webhookPort), qPrintable(alertmanager.output()));
    PrometheusProcess prometheus(QStringLiteral(PELUN_PROMETHEUS));
    prometheus.sendAlerts(files.folder() + QStringLiteral("/pelun-rules.yml"), alertmanager.port());
    prometheus.setInterval(evaluationMs);
    QVERIFY2(prometheus.start(metricsPort), qPrintable(prometheus.output()));
    QVERIFY2(prometheus.waitForUp(), qPrintable(prometheus.output()));
    const auto valueOf = [&](const QString &promql) {
        const auto samples = prometheus.query(promql, 1000);
        return samples && samples->size() == 1 ? samples->first().value : QString();
    };
    QVERIFY(waitUntil(
        [&] {
            return valueOf(QStringLiteral("pelun_connected")) == QLatin1String("1")
                && valueOf(QStringLiteral("sum(pelun_stale)")) == QLatin1String("0");
        },
        20000));
    const auto groups = alertmanager.groups();
    QVERIFY(groups);
    QCOMPARE(outageOf(*groups).notifying, QStringList());

    sim.stop(SIGKILL);
    // The monitor goes on, disconnected, and its two channels go stale: one group notifies,
    // PelunDisconnected, and both stale channels are inhibited by it.
    const QString instance = QStringLiteral("127.0.0.1:%1").arg(metricsPort);
    const QStringList inhibited { QStringLiteral("PelunChannelStale Fast"),
                                  QStringLiteral("PelunChannelStale Slow") };
    Outage outage;
    const bool settled = waitUntil(
        [&] {
            if (const auto now = alertmanager.groups())
                outage = outageOf(*now);
            return outage.inhibited == inhibited && !outage.notifying.isEmpty();
        },
        60000);
    QVERIFY2(settled,
             qPrintable(outage.notifying.join(QLatin1Char(',')) + QLatin1String(" / ")
                        + outage.inhibited.join(QLatin1Char(','))));
    QCOMPARE(outage.notifying, QStringList { QStringLiteral("PelunDisconnected ") + instance });
    QCOMPARE(pelun.state(), QProcess::Running);

    // Then the monitor dies too: the one group that notifies is PelunDown.
    ::kill(pelun.processId(), SIGKILL);
    QVERIFY(pelun.waitForFinished(10000));
    const QStringList down { QStringLiteral("PelunDown ") + instance };
    QVERIFY2(waitUntil(
                 [&] {
                     if (const auto now = alertmanager.groups())
                         outage = outageOf(*now);
                     return outage.notifying == down;
                 },
                 60000),
             qPrintable(outage.notifying.join(QLatin1Char(','))));
}

QTEST_MAIN(AlertRoutingTest)
#include "tst_alertrouting.moc"
