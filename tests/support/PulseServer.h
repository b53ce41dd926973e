#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own, with one null sink: sounds play into it and nobody
// hears them, and no sound card is needed. It runs in a private folder (its socket, its
// runtime and home folders) and is stopped with the object.
class PulseServer
{
public:
    PulseServer() = default;
    ~PulseServer();

    // Starts it and waits until its socket is there; false, with the reason in failure(),
    // when pulseaudio is missing, ends early or does not come up in time.
    bool start(int timeoutMs = 10000);
    QString failure() const { return reason; }

    // Points the sound clients of this process at the server (or, when it did not start, at
    // nowhere) and keeps them from starting a server of their own. Must run before the first
    // sound is made: Qt connects once per process.
    void useInThisProcess() const;
    // The same settings for a child process, pointed at a server that is not there.
    static void pointAtNoServer(QProcessEnvironment &environment, const QString &folder);

private:
    QString socketPath() const { return dir.filePath(QStringLiteral("native")); }
    static QString clientConfig(const QString &folder);

    QTemporaryDir dir;
    QProcess server;
    QString reason;
};
