#pragma once

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Debian's Alertmanager as a child process on a free loopback port, without the port of its
// cluster, reading the example's configuration with its receivers on `webhookPort`. Every
// wait is bounded; the destructor stops it.
class AlertmanagerProcess
{
public:
    AlertmanagerProcess(const QString &binary, const QString &examplesFolder);
    ~AlertmanagerProcess();

    bool start(quint16 webhookPort);
    // The alert groups as the API gives them, each alert with its state.
    std::optional<QJsonArray> groups();

    quint16 port() const { return listenPort; }
    // What it wrote so far, for the message of a failure.
    QString output() { return QString::fromUtf8(process.readAll()); }

private:
    std::optional<QByteArray> get(const QByteArray &path);

    QString binary;
    QString examples;
    QTemporaryDir dir;
    QProcess process;
    QNetworkAccessManager network;
    quint16 listenPort = 0;
};
