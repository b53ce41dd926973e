#pragma once

#include "IniFile.h"
#include "LineClient.h"
#include "SimProcess.h"
#include "client/KeyFile.h"
#include "loopback/BoundedWait.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

// The monitor as it runs on a plant network, against kovra-sim with faults: the real pelun
// process (headless, with every debug message on) and the simulator, whose record of every
// line it received tells what the monitor did. For tests that start the programs themselves.

inline const QStringList keys { "fault-key-alpha", "fault-key-beta", "fault-key-gamma" };

// Counters that count nothing: every value that is not 0 came from a fault.
inline const QByteArray drivers = "[Counter1]\nType=CT08\nChannels=Ch1, Ch2\n"
                                  "[Counter1.Ch1]\nModel=constant\nRate=0\n"
                                  "[Counter1.Ch2]\nModel=constant\nRate=0\n";

// Every level reports on entry, so every change of level shows in the record with its value.
// Trap holds only the simulator's trap value: a monitor that reports it took a value from a
// line it had to drop.
inline const QByteArray panelsAndLevels
    = "ModuleNames=First, Second\nMonitorCycle=200\n"
      "[First]\ntype=CT08\nid=1\ndriver=Counter1\nch=Ch1\nparent=1\n"
      "full_scale=20000\n"
      "[Second]\ntype=CT08\nid=2\ndriver=Counter1\nch=Ch2\n"
      "full_scale=20000\n"
      "[Levels]\nLevelNames=Still, Lower, Upper, Trap\n"
      "[Still]\nLevel=3\nRange=-1, 0.00025\nEventOnActivated=1\n"
      "[Lower]\nLevel=1\nRange=0.00025, 5\nEventOnActivated=1\n"
      "[Upper]\nLevel=2\nRange=5, 100\nEventOnActivated=1\n"
      "[Trap]\nLevel=9\nRange=100, 1e300\nEventOnActivated=1\n";

inline QRegularExpression record(const QString &pattern)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ") + pattern);
}

inline const QRegularExpression accepted
    = record(QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Pelun$"));
inline const QRegularExpression consoleAccepted
    = record(QStringLiteral("\\* accepted 127\\.0\\.0\\.1:\\d+ Console$"));
inline const QRegularExpression lostPelun
    = record(QStringLiteral("\\* disconnected 127\\.0\\.0\\.1:\\d+ Pelun$"));
// Any connection's end: the server names the client only when it had let it in, and no longer
// after it has begun to close it (a refused key, a close in the middle of a line).
inline const QRegularExpression lostAny
    = record(QStringLiteral("\\* disconnected 127\\.0\\.0\\.1:\\d+( Pelun)?$"));
inline const QRegularExpression countStart
    = record(QStringLiteral("Counter1 < Pelun\\.1>Counter1 CountStart$"));
// The panels' level alerts: id, level number, value.
inline const QRegularExpression levelAlert
    = record(QStringLiteral("System < Pelun>System _LevelAlert (\\S*) (-?\\d+) (\\S+)$"));

inline int resident(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toInt();
    }
    return -1;
}

// One run: the simulator with its faults, the monitor pointed at it, and a second client
// "Console" that asks the monitor for its alert levels. With `speed`, the simulator's counts
// end that many times sooner (kovra-sim --speed), for runs that count cycles, not seconds.
class Run
{
public:
    explicit Run(const QStringList &faults, int speed = 1)
        : faults(faults)
        , speed(speed)
        , files(drivers, QStringLiteral("drivers.ini"))
        , sim(QStringLiteral(KOVRA_SIM_BINARY))
    {
        files.writeBeside(QStringLiteral("Pelun.key"), keys.join(QLatin1Char('\n')).toUtf8());
        simStarted = sim.start(simArguments(0));
    }

    // The simulator's command line on `port` (0: one of its choice), with the run's faults.
    QStringList simArguments(quint16 port) const
    {
        QStringList arguments { "--port",   QString::number(port),
                                "--keys",   files.folder() + "/Pelun.key",
                                "--config", files.path() };
        for (const QString &fault : faults)
            arguments << QStringLiteral("--fault") << fault;
        if (speed != 1)
            arguments << QStringLiteral("--speed") << QString::number(speed);
        return arguments;
    }

    ~Run()
    {
        if (pelun.state() != QProcess::NotRunning) {
            pelun.kill();
            pelun.waitForFinished(5000);
        }
    }

    // `general` adds [General] keys to the connection's; `panels` goes on in [General] with
    // "ModuleNames" and holds the module and level sections.
    bool startMonitor(const QByteArray &general = QByteArray(),
                      const QByteArray &panels = panelsAndLevels)
    {
        if (!simStarted)
            return false;
        const QByteArray connection = "[General]\nKovra IP=127.0.0.1\nKovra Port="
            + QByteArray::number(sim.port()) + "\nKey File=" + files.folder().toUtf8() + "/Pelun\n";
        const QString config
            = files.writeBeside(QStringLiteral("Pelun.ini"), connection + general + panels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        pelun.setProcessEnvironment(environment);
        pelun.setProcessChannelMode(QProcess::MergedChannels);
        pelun.start(QStringLiteral(PELUN_BINARY), { "-c", config });
        return pelun.waitForStarted(5000);
    }

    int count(const QRegularExpression &pattern, int from = 0)
    {
        const QStringList lines = sim.output();
        int n = 0;
        for (int i = from; i < lines.size(); ++i)
            n += pattern.match(lines.at(i)).hasMatch() ? 1 : 0;
        return n;
    }

    bool waitForCount(const QRegularExpression &pattern, int atLeast, int timeoutMs, int from = 0)
    {
        return waitUntil([&] { return count(pattern, from) >= atLeast; }, timeoutMs);
    }

    // Asks the monitor for its levels until every panel has answered (the first request may
    // go to a monitor that still waits for its confirmation, and confirm it).
    bool emitAlertLevelAnswered()
    {
        if (!signIn())
            return false;
        // A monitor built with the sanitizers on a loaded machine can take many seconds to
        // work through a burst, and answers only after it.
        for (int attempt = 0; attempt < 30; ++attempt) {
            const int from = sim.output().size();
            console.send("Console>Pelun.7 EmitAlertLevel");
            const bool answered = waitUntil(
                [&] {
                    return !alertsOf(QStringLiteral("1"), from).isEmpty()
                        && !alertsOf(QStringLiteral("2"), from).isEmpty();
                },
                1000);
            if (answered)
                return true;
        }
        return false;
    }

    // The console's handshake. The welcome is not awaited: a server that never confirms
    // sends none, but routes the console's lines all the same.
    bool signIn()
    {
        // Only the lines from here on are searched: after bursts the record holds tens of
        // thousands, and a search of them all on every poll left the server's output unread
        // long enough (in a sanitizer build) for the server to stall on writing it.
        const int from = sim.output().size();
        // A server that writes every byte on its own is slow to take a new client while it
        // sends a burst.
        constexpr int busyServerMs = 30000;
        if (!console.connectTo(sim.port(), busyServerMs))
            return false;
        const QByteArray challenge = console.readLine(busyServerMs);
        if (challenge.isNull())
            return false;
        const QString key = KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge));
        console.send("Console " + key.toUtf8());
        return waitForCount(consoleAccepted, 1, busyServerMs, from);
    }

    // The level alerts of one panel from line `from` on, as (level, value).
    // The level alerts are read once, as the record grows: after bursts it holds tens of
    // thousands of lines, and searching them all on every poll (slow in a sanitizer build)
    // left the server's output unread long enough for the server to stall on writing it.
    QList<QPair<int, double>> alertsOf(const QString &id, int from = 0)
    {
        const QStringList lines = sim.output();
        for (; alertsRead < lines.size(); ++alertsRead) {
            const QString &line = lines.at(alertsRead);
            if (!line.contains(QLatin1String("_LevelAlert")))
                continue;
            const QRegularExpressionMatch match = levelAlert.match(line);
            if (match.hasMatch())
                alerts.append({ alertsRead, match.captured(1), match.captured(2).toInt(),
                                match.captured(3).toDouble() });
        }
        QList<QPair<int, double>> found;
        for (const Alert &alert : qAsConst(alerts)) {
            if (alert.line >= from && alert.id == id)
                found.append({ alert.level, alert.value });
        }
        return found;
    }

    // Everything the monitor wrote to its standard output and error so far.
    QByteArray monitorOutput()
    {
        output += pelun.readAll();
        return output;
    }

    const QStringList faults;
    const int speed;
    bool simStarted = false;
    IniFile files;
    SimProcess sim;
    QProcess pelun;
    LineClient console;
    QByteArray output;

private:
    struct Alert
    {
        int line;
        QString id;
        int level;
        double value;
    };
    QList<Alert> alerts;
    int alertsRead = 0;
};
