#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// The simulated server as a child process. Its standard output is collected line by line;
// the port it listens on is read back from its first line. The destructor stops it.
class SimProcess
{
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit SimProcess(const QString &program);
    ~SimProcess();

    // Starts it and waits for the listening line; false when it exited or said nothing.
    bool start(const QStringList &arguments, int timeoutMs = defaultTimeoutMs);
    quint16 port() const { return listeningPort; }

    // Every complete line of standard output so far.
    QStringList output();
    // Waits for an output line that matches, at or after line `from`; its index, or -1.
    int waitForOutput(const QRegularExpression &pattern, int from = 0,
                      int timeoutMs = defaultTimeoutMs);

    // Sends a signal and waits for the exit.
    bool stop(int signalNumber, int timeoutMs = defaultTimeoutMs);
    QProcess &process() { return child; }

private:
    QString program;
    QProcess child;
    QStringList lines;
    QByteArray partial;
    quint16 listeningPort = 0;
};
