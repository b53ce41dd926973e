// The client's receive path, from a loopback socket through Kovra's dispatch and the
// ChannelRouter to the channels' drivers, against a floor on the same socket that does
// only what the job needs of each line: read it, cut it into sender, command and parameter,
// find the panels it concerns with one look-up, and call each of them once. A floor panel does
// what a channel panel must: an idle report makes it ask for its value; a value is read as a
// number, scaled, kept with its arrival time and looked up in the level table; and a parent
// panel starts the next count. Both write the same lines, which the peer reads on the same
// thread.
//
// P panels: ten to a driver, as the monitor's configurations have them, and the lines are those
// of their drivers and channels only, so that every line reaches its panels.

#include "bench/QtBenchmarkMain.h"
#include "bench/ReceivedLines.h"
#include "channel/ChannelState.h"
#include "client/Kovra.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/ChannelRouter.h"
#include "display/FrameClock.h"
#include "loopback/LoopbackPeer.h"
#include "panel/aIC.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int giveUpMs = 5000;
constexpr int periodsPerBatch = 8;
// Counts per period that read 10, as the lines' values of 200 to 900 counts lie in every level.
constexpr double fullScale = 1000.0;

// Thread CPU time: what the receiving takes of the processor, the kernel's part included,
// whatever else the machine does meanwhile.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int driversFor(int panels)
{
    return (panels + ReceivedLines::channels - 1) / ReceivedLines::channels;
}

int channelsFor(int panels)
{
    return std::min(panels, int(ReceivedLines::channels));
}

QByteArray moduleId(int p)
{
    return "M" + QByteArray::number(p / ReceivedLines::channels)
        + QByteArray::number(p % ReceivedLines::channels);
}

// One batch of lines per iteration: the peer writes all of it first, then it is received;
// only the receiving is timed. Each iteration's time is CPU time; ns per line is a counter.
template<typename Receive>
void runBatches(benchmark::State &state, LoopbackPeer &peer, const QVector<QByteArray> &lines,
                Receive receiveAll)
{
    QByteArray batch;
    for (const QByteArray &line : lines)
        batch += line;
    double total = 0.0;
    qint64 count = 0;
    for (auto _ : state) {
        if (!peer.sendWhole(batch)) {
            state.SkipWithError("the peer could not write its batch");
            return;
        }
        const double before = cpuSeconds();
        if (!receiveAll()) {
            state.SkipWithError("the lines did not all arrive in time");
            return;
        }
        const double spent = cpuSeconds() - before;
        state.SetIterationTime(spent);
        total += spent;
        count += lines.size();
        peer.clearReceived();
    }
    state.counters["ns_per_item"] = total * 1e9 / double(count);
}

// Runs the event loop until `done` holds or the time is up.
template<typename Done> bool receiveUntil(Done done)
{
    const QDeadlineTimer deadline(giveUpMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

QVector<AlertLevel> plantLevels()
{
    const auto level = [](int number, const char *name, double low, double high) {
        AlertLevel level;
        level.Level = number;
        level.Name = QString::fromLatin1(name);
        level.RangeLow = low;
        level.RangeHigh = high;
        return level;
    };
    AlertLevel normal = level(1, "Normal", 0, 6);
    normal.Color = QColor(200, 235, 200);
    AlertLevel warning = level(2, "Warning", 6, 8);
    warning.Color = QColor(255, 205, 140);
    warning.EventOnActivated = true;
    AlertLevel alarm = level(3, "Alarm", 8, 100);
    alarm.Color = QColor(255, 120, 110);
    alarm.Color2 = QColor(255, 225, 120);
    alarm.Brink = true;
    alarm.Cycle = 500;
    alarm.EventOnActivated = true;
    return { normal, warning, alarm };
}

// The monitor's own parts: the client, the router and P channel panels on one window clock,
// as the session builds them, logged in on the peer.
void KovraReceive(benchmark::State &state)
{
    const int panelCount = int(state.range(0));
    QTemporaryDir keys;
    QFile keyFile(keys.filePath(QStringLiteral("Pelun.key")));
    keyFile.open(QIODevice::WriteOnly);
    keyFile.write("k0\n");
    keyFile.close();

    LoopbackPeer peer;
    Kovra kovra;
    kovra.SetUp(QStringLiteral("127.0.0.1"), peer.portText(), QStringLiteral("Pelun"),
                keys.filePath(QStringLiteral("Pelun")));
    AlertLevelTable table;
    table.levels = plantLevels();
    FrameClock clock;
    ChannelRouter router(&kovra);
    std::vector<std::unique_ptr<aIC>> panels;
    for (int p = 0; p < panelCount; ++p) {
        ModuleConfig module;
        module.name = module.id = QString::fromLatin1(moduleId(p));
        module.type = QStringLiteral("CT08");
        module.driver = QString::fromLatin1(ReceivedLines::driverName(p / ReceivedLines::channels));
        module.ch = QStringLiteral("Ch%1").arg(p % ReceivedLines::channels);
        module.isParent = p % ReceivedLines::channels == 0;
        module.fullScale = fullScale;
        module.monitorCycle = 100;
        panels.push_back(std::make_unique<aIC>());
        aIC &panel = *panels.back();
        panel.setKovra(&kovra);
        panel.configure(module);
        panel.setLevelTable(&table);
        panel.setFrameClock(&clock);
        router.add(panel.channelDriver());
    }
    bool ready = false;
    QObject::connect(&kovra, &Kovra::ConnectionIsReady, [&] { ready = true; });
    kovra.ConnectToKovra();
    if (!peer.waitForClient()) {
        state.SkipWithError("the client did not connect");
        return;
    }
    peer.send("0\n");
    peer.takeLine();
    peer.send("ok\n");
    if (!receiveUntil([&] { return ready; })) {
        state.SkipWithError("the handshake did not finish");
        return;
    }

    // The batch ends with a value for the last panel: once it has it, every line before it
    // has been dispatched.
    const QVector<QByteArray> lines
        = ReceivedLines::mix(periodsPerBatch, driversFor(panelCount), channelsFor(panelCount));
    const ChannelState &last = *panels.back()->channel();
    runBatches(state, peer, lines, [&] {
        const quint64 target = last.history().takenCount() + periodsPerBatch;
        return receiveUntil([&] { return last.history().takenCount() >= target; });
    });
}
BENCHMARK(KovraReceive)->Arg(1)->Arg(10)->Arg(100)->Arg(400)->UseManualTime();

// A panel of the floor: the lines it writes are made once.
class FloorPanel
{
public:
    FloorPanel(int p, QTcpSocket &socket, const AlertLevelTable &table)
        : socket(socket)
        , table(table)
        , parent(p % ReceivedLines::channels == 0)
    {
        const QByteArray from = "Pelun." + moduleId(p) + ">";
        const QByteArray driver = ReceivedLines::driverName(p / ReceivedLines::channels);
        askValue = from
            + ReceivedLines::channelAddress(p / ReceivedLines::channels,
                                            p % ReceivedLines::channels)
            + " GetValue\n";
        nextCount = from + driver + " CounterReset\n" + from + driver + " CountStart\n";
    }

    void idle() { socket.write(askValue); }
    void value(std::string_view text)
    {
        double v = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        Taken &kept = values[taken++ % values.size()];
        kept.value = v / fullScale * 10.0;
        kept.arrivalMs = QDateTime::currentMSecsSinceEpoch();
        kept.level = table.find(kept.value);
        if (parent)
            socket.write(nextCount);
    }

private:
    struct Taken
    {
        double value = 0.0;
        qint64 arrivalMs = 0;
        const AlertLevel *level = nullptr;
    };

    QTcpSocket &socket;
    const AlertLevelTable &table;
    bool parent;
    QByteArray askValue;
    QByteArray nextCount;
    std::array<Taken, 200> values {};
    quint64 taken = 0;
};

// Cuts a line (newline included) into sender, command and parameter, finds the panels of
// its sender and calls each of them once.
class FloorRouter
{
public:
    void add(const std::string_view &address, FloorPanel *panel)
    {
        byAddress[address].push_back(panel);
    }

    void take(const char *line, int length)
    {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        const std::string_view text(line, size_t(length));
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        const auto gt = std::find(text.begin(), text.end(), '>');
        const auto receiverEnd = std::find_if(gt, text.end(), blank);
        const auto command = std::find_if_not(receiverEnd, text.end(), blank);
        const auto commandEnd = std::find_if(command, text.end(), blank);
        const auto params = std::find_if_not(commandEnd, text.end(), blank);
        const auto at = [&text](std::string_view::const_iterator i) {
            return text.data() + (i - text.begin());
        };
        const std::string_view word(at(command), size_t(commandEnd - command));
        const std::string_view param(at(params), size_t(text.end() - params));
        const auto found = byAddress.find(std::string_view(text.data(), size_t(gt - text.begin())));
        if (found == byAddress.end())
            return;
        if (word == "@GetValue") {
            for (FloorPanel *panel : found->second)
                panel->value(param);
        } else if ((word == "@IsBusy" || word == "_ChangedIsBusy") && param == "0") {
            for (FloorPanel *panel : found->second)
                panel->idle();
        }
    }

private:
    std::unordered_map<std::string_view, std::vector<FloorPanel *>> byAddress;
};

void KovraReceive_floor(benchmark::State &state)
{
    const int panelCount = int(state.range(0));
    LoopbackPeer peer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!peer.waitForClient()) {
        state.SkipWithError("the socket did not connect");
        return;
    }
    std::vector<std::unique_ptr<FloorPanel>> panels;
    // The router's keys point into these: made once, never moved.
    std::vector<QByteArray> addresses;
    addresses.reserve(size_t(panelCount) * 2);
    const auto key = [&](const QByteArray &address) {
        addresses.push_back(address);
        return std::string_view(addresses.back().constData(), size_t(address.size()));
    };
    AlertLevelTable table;
    table.levels = plantLevels();
    FloorRouter router;
    std::string_view driver;
    for (int p = 0; p < panelCount; ++p) {
        panels.push_back(std::make_unique<FloorPanel>(p, socket, table));
        const int d = p / ReceivedLines::channels;
        if (p % ReceivedLines::channels == 0)
            driver = key(ReceivedLines::driverName(d));
        router.add(driver, panels.back().get());
        router.add(key(ReceivedLines::channelAddress(d, p % ReceivedLines::channels)),
                   panels.back().get());
    }
    long received = 0;
    QObject::connect(&socket, &QIODevice::readyRead, [&] {
        char buffer[4001];
        while (socket.canReadLine()) {
            const qint64 length = socket.readLine(buffer, sizeof buffer);
            router.take(buffer, int(length));
            ++received;
        }
    });
    const QVector<QByteArray> lines
        = ReceivedLines::mix(periodsPerBatch, driversFor(panelCount), channelsFor(panelCount));
    runBatches(state, peer, lines, [&] {
        const long target = received + lines.size();
        return receiveUntil([&] { return received >= target; });
    });
}
BENCHMARK(KovraReceive_floor)->Arg(1)->Arg(10)->Arg(100)->Arg(400)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
