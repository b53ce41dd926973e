#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <optional>

// One sample of an instant query: its labels and its value, as Prometheus wrote them.
struct PromSample
{
    QJsonObject labels;
    QString value;
};

// Debian's prometheus as a child process, on a free loopback port, with its data in a
// temporary folder of its own, scraping targets on 127.0.0.1 every second (or as often as
// asked) as the job "pelun", and, when asked, alerting on them. Each start waits for its own
// first look at the targets, about 5 s, so a test starts one for all that it scrapes. Every wait is
// bounded; the destructor stops it.
class PrometheusProcess
{
public:
    explicit PrometheusProcess(const QString &binary);
    ~PrometheusProcess();

    // Before start(): evaluate the alert rules of `rulesFile` and send the alerts to the
    // Alertmanager on that loopback port, at once and again every second.
    void sendAlerts(const QString &rulesFile, quint16 alertmanagerPort);
    // Before start(): scrape, give up a scrape and evaluate the rules every `ms` instead of
    // every second.
    void setInterval(int ms) { intervalMs = ms; }
    // Starts it, scraping the targets on these ports, and waits until it says it is ready.
    bool start(const QVector<quint16> &targetPorts, int timeoutMs = 30000);
    bool start(quint16 targetPort, int timeoutMs = 30000)
    {
        return start(QVector<quint16> { targetPort }, timeoutMs);
    }
    // Waits until it has scraped every target successfully: up == 1 for each.
    bool waitForUp(int timeoutMs = 30000);
    // An instant query through the HTTP API; none when the query failed or took too long.
    std::optional<QVector<PromSample>> query(const QString &promql, int timeoutMs = 5000);
    void stop();

    quint16 port() const { return listenPort; }
    // What it wrote so far, for the message of a failure.
    QString output();

private:
    bool startOnce(int timeoutMs);
    std::optional<QByteArray> get(const QByteArray &pathAndQuery, int timeoutMs);

    QByteArray config() const;

    QString binary;
    QString rules;
    quint16 alertmanagerPort = 0;
    int intervalMs = 1000;
    QVector<quint16> targets;
    QTemporaryDir dir;
    QProcess process;
    QNetworkAccessManager network;
    quint16 listenPort = 0;
    QByteArray written;
};
