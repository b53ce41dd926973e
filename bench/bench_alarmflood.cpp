// An alarm flood in the monitor's window, shown offscreen with the active alarms and the
// journal in view: 400 channels entering an alarm within 1 s, one every 2.5 ms from the event
// loop, as values from the server would come. AlarmFlood400 gives the wall time from the
// first entry until the active alarms, the journal and the title all tell the 400
// (its mean the time of the benchmark, the most settled_ms), and the longest the event loop went
// without a turn meanwhile (stall_ms, read as the widest gap between the ticks of a 1 ms timer);
// lag_ms is the part after the last entry, the most that any one iteration took. AlarmMemory10k
// raises 10 000 alarms (25 floods of 400 that come, go and are acknowledged) and reads the resident
// memory after 5 000 and after 10 000 (rss_mib, growth_mib): the journal keeps its last 10 000
// rows, so the second half adds next to nothing.

#include "app/Body.h"
#include "app/WindowMemory.h"
#include "bench/QtBenchmarkMain.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "journal/AlarmJournal.h"
#include "session/AlarmBoard.h"
#include "session/AlarmSummary.h"
#include "session/Session.h"
#include "session/StateWords.h"

#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int channels = 400;
constexpr qint64 floodNs = 1'000'000'000;
constexpr qint64 giveUpNs = 30'000'000'000;
constexpr double inAlarm = 9.0;
constexpr double normal = 1.0;
constexpr int journalBound = 10'000;

// The channels "M0" ... "M399" on ten drivers, full scale 10, an alarm level above 8; the
// server's address is never contacted, since nothing connects.
QByteArray configText(const QString &keyFile)
{
    QByteArray names;
    QByteArray sections;
    for (int i = 0; i < channels; ++i) {
        const QByteArray number = QByteArray::number(i);
        names += (i ? ", M" : "M") + number;
        sections += "[M" + number + "]\nid=" + QByteArray::number(i + 1) + "\ndriver=d"
            + QByteArray::number(i / 40) + "\nch=c" + number + "\nfull_scale=10\n"
            + (i % 40 == 0 ? "parent=1\n" : "");
    }
    return "[General]\nKovra IP=127.0.0.1\nKovra Port=1\nName on Kovra=Pelun\nKey File="
        + keyFile.toUtf8() + "\nModuleNames=" + names + "\n" + sections
        + "[Levels]\nLevelNames=Normal, Alarm\n"
          "[Normal]\nLevel=1\nRange=0, 8\nColor=0, 200, 0\n"
          "[Alarm]\nLevel=2\nRange=8, 100\nColor=220, 0, 0\nPriority=2\n";
}

// The monitor's session and its window, both docks shown, never connected.
class Monitor
{
public:
    Monitor()
        : session(configFile())
    {
        QString problem;
        ready = session.setUp(&problem);
        if (!ready)
            return;
        QStandardPaths::setTestModeEnabled(true);
        WindowMemory::forget();
        window = std::make_unique<Body>(session);
        window->resize(1920, 1080);
        window->show();
        for (QDockWidget *dock : window->findChildren<QDockWidget *>())
            dock->show();
        summary = window->findChild<AlarmSummary *>();
        QCoreApplication::processEvents();
    }

    // Every channel takes `value`, one every `stepNs` (0: all at once), from the event loop;
    // returns the nanoseconds until the summary and the title tell the board's alarms and the
    // journal has
    // `rows` more (up to its bound), or -1 after giveUpNs. `stallNs` gets the longest gap
    // between two turns of the loop meanwhile.
    qint64 flood(double value, qint64 stepNs, int rows, qint64 *stallNs = nullptr)
    {
        const int rowsWanted = std::min(session.journal()->rowCount() + rows, journalBound);
        const AlarmBoard &alarms = *session.alarms();
        const auto standing = [this] {
            const QVector<Channel *> &all = session.channels();
            return int(std::count_if(all.cbegin(), all.cend(), [](const Channel *channel) {
                return channel->state()->alarm().state() != AlarmState::Normal;
            }));
        };
        const auto settled = [&] {
            return summary->rowCount() == standing() && !summary->stale()
                && session.journal()->rowCount() >= rowsWanted
                && window->windowTitle() == StateWords::title(*session.connection(), alarms);
        };
        QElapsedTimer since;
        since.start();
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        int next = 0;
        qint64 lastTurn = 0;
        qint64 longest = 0;
        qint64 done = -1;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const qint64 now = since.nsecsElapsed();
            longest = std::max(longest, now - lastTurn);
            lastTurn = now;
            while (next < channels && qint64(next) * stepNs <= now)
                take(next++, value);
            if (next == channels && settled())
                done = now;
            if (done >= 0 || now > giveUpNs)
                loop.quit();
        });
        tick.start(1);
        loop.exec();
        if (stallNs)
            *stallNs = longest;
        return done;
    }

    // Before the session, which reads the configuration written into it.
    QTemporaryDir folder;
    bool ready = false;
    Session session;
    std::unique_ptr<Body> window;
    AlarmSummary *summary = nullptr;

private:
    QString configFile()
    {
        QFile key(folder.filePath(QStringLiteral("Pelun.key")));
        QFile config(folder.filePath(QStringLiteral("Pelun.ini")));
        if (key.open(QIODevice::WriteOnly))
            key.write("bench-key-0 bench-key-1\n");
        if (config.open(QIODevice::WriteOnly))
            config.write(configText(folder.filePath(QStringLiteral("Pelun"))));
        return config.fileName();
    }

    void take(int channel, double value)
    {
        session.channels().at(channel)->state()->pushValue(QString::number(value), value,
                                                           QDateTime::currentMSecsSinceEpoch());
    }
};

// Back to Normal (a row "left" each) and acknowledged, so that the next flood starts from a
// quiet window.
bool quieten(Monitor &monitor)
{
    const bool back = monitor.flood(normal, 0, channels) >= 0;
    monitor.session.alarms()->acknowledgeAll();
    return back && monitor.flood(normal, 0, 0) >= 0;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

void AlarmFlood400(benchmark::State &state)
{
    Monitor monitor;
    if (!monitor.ready) {
        state.SkipWithError("the session could not be set up");
        return;
    }
    qint64 longestStall = 0;
    double settledMs = 0.0;
    const qint64 lastEntryNs = (channels - 1) * (floodNs / channels);
    for (auto _ : state) {
        qint64 stall = 0;
        const qint64 settled = monitor.flood(inAlarm, floodNs / channels, channels, &stall);
        if (settled < 0) {
            state.SkipWithError("the flood did not settle");
            return;
        }
        state.SetIterationTime(double(settled) * 1e-9);
        settledMs = std::max(settledMs, double(settled) * 1e-6);
        longestStall = std::max(longestStall, stall);
        if (!quieten(monitor)) {
            state.SkipWithError("the alarms did not go");
            return;
        }
    }
    state.counters["settled_ms"] = settledMs;
    state.counters["lag_ms"] = settledMs - double(lastEntryNs) * 1e-6;
    state.counters["stall_ms"] = double(longestStall) * 1e-6;
}
BENCHMARK(AlarmFlood400)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void AlarmMemory10k(benchmark::State &state)
{
    Monitor monitor;
    if (!monitor.ready) {
        state.SkipWithError("the session could not be set up");
        return;
    }
    constexpr int floods = journalBound / channels;
    for (auto _ : state) {
        double halfway = 0.0;
        for (int round = 0; round < floods; ++round) {
            if (monitor.flood(inAlarm, 0, channels) < 0 || !quieten(monitor)) {
                state.SkipWithError("a flood did not settle");
                return;
            }
            if (round + 1 == floods / 2)
                halfway = residentMiB();
        }
        const double end = residentMiB();
        state.counters["rss_mib"] = end;
        state.counters["growth_mib"] = end - halfway;
        state.counters["journal_rows"] = monitor.session.journal()->rowCount();
    }
}
BENCHMARK(AlarmMemory10k)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
