/*
 * Launches the simulator, splits its standard output into whole lines and ends it by signal.
 * start(), waitForOutput() and stop() all read through output(), which only ever appends to one
 * list, so a line's index stays valid from call to call.
 */
#include "SimProcess.h"

#include "loopback/BoundedWait.h"

#include <csignal>

SimProcess::SimProcess(const QString &program)
    : program(program)
{
}

SimProcess::~SimProcess()
{
    if (child.state() == QProcess::NotRunning)
        return;
    if (!stop(SIGTERM, 5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
}

bool SimProcess::start(const QStringList &arguments, int timeoutMs)
{
    child.start(program, arguments);
    if (!child.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression listening(
        QStringLiteral("^kovra-sim listening on 127\\.0\\.0\\.1:(\\d+)$"));
    const bool said = waitUntil(
        [this] { return !output().isEmpty() || child.state() == QProcess::NotRunning; }, timeoutMs);
    if (!said || lines.isEmpty())
        return false;
    const QRegularExpressionMatch match = listening.match(lines.first());
    // Port 0 stands for a first line that does not match, and makes start() fail.
    listeningPort = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    return listeningPort != 0;
}

QStringList SimProcess::output()
{
    // A read may end in mid-line: of "ab", a newline and "cd", the first becomes a line and "cd"
    // waits in partial for its own newline.
    partial += child.readAllStandardOutput();
    int newline;
    while ((newline = partial.indexOf('\n')) >= 0) {
        lines.append(QString::fromUtf8(partial.left(newline)));
        partial.remove(0, newline + 1);
    }
    return lines;
}

int SimProcess::waitForOutput(const QRegularExpression &pattern, int from, int timeoutMs)
{
    // Kept outside the polled function, so that each poll goes on where the last one stopped.
    int next = from;
    int found = -1;
    waitUntil(
        [&] {
            const QStringList all = output();
            for (; next < all.size() && found < 0; ++next) {
                if (pattern.match(all.at(next)).hasMatch())
                    found = next;
            }
            return found >= 0;
        },
        timeoutMs);
    return found;
}

bool SimProcess::stop(int signalNumber, int timeoutMs)
{
    ::kill(pid_t(child.processId()), signalNumber);
    const bool stopped = child.waitForFinished(timeoutMs);
    // Takes in what the child wrote before it ended.
    output();
    return stopped;
}
