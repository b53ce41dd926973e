/*
 * Runs a pulseaudio daemon as a child process out of a temporary folder and directs sound clients
 * through environment variables. start() builds the folders and the environment, launches the
 * daemon and polls for its socket; useInThisProcess() hands that same socket path to the clients
 * of this process. pointAtNoServer() needs no object and names a socket in the caller's folder
 * instead. Both write their client settings through clientConfig().
 */
#include "PulseServer.h"

#include "loopback/BoundedWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

PulseServer::~PulseServer()
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    // A polite request first, then a forced end; each wait is bounded, so the destructor blocks
    // for about ten seconds at most.
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

bool PulseServer::start(int timeoutMs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        reason = QStringLiteral("pulseaudio is not installed (scripts/setup installs it)");
        return false;
    }
    if (!dir.isValid()) {
        reason = QStringLiteral("no temporary folder: ") + dir.errorString();
        return false;
    }
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    // Mode 0700: the runtime folder is for its owner alone.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    // An inherited PULSE_SERVER would name some other server.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    server.setProcessEnvironment(environment);
    // Standard error joins standard output, so that readAll() below finds the daemon's log for the
    // failure text.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // -n: none of the system's start-up modules (no sound card, no session bus); only a sink
    // that discards what it plays and the socket, open to any client of this user.
    server.start(program,
                 { QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("--load=module-null-sink"),
                   QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                       + socketPath() });
    // timeoutMs bounds the launch and the wait for the socket separately, so the two together can
    // take up to twice as long.
    if (!server.waitForStarted(timeoutMs)) {
        reason = QStringLiteral("pulseaudio did not start: ") + server.errorString();
        return false;
    }
    const bool up = waitUntil(
        [this] {
            // An early exit ends the wait too, instead of using up the whole timeout.
            return QFileInfo::exists(socketPath()) || server.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // The wait also succeeds on an early exit, so the state is asked again.
    if (!up || server.state() == QProcess::NotRunning) {
        reason = QStringLiteral("pulseaudio did not come up: ")
            + QString::fromLocal8Bit(server.readAll()).trimmed();
        return false;
    }
    return true;
}

QString PulseServer::clientConfig(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("client.conf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("autospawn = no\ncookie-file = " + QDir(folder).filePath("cookie").toUtf8()
                   + "\n");
    return path;
}

void PulseServer::useInThisProcess() const
{
    qputenv("PULSE_SERVER", ("unix:" + socketPath()).toUtf8());
    qputenv("PULSE_CLIENTCONFIG", clientConfig(dir.path()).toUtf8());
}

void PulseServer::pointAtNoServer(QProcessEnvironment &environment, const QString &folder)
{
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + QDir(folder).filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConfig(folder));
}
