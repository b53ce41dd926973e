// The client's receive path, from a loopback socket through Kovra's dispatch to P panels
// that pick out their own messages by the sender, against two floors on the same socket:
// - signature: what the Parts make unavoidable, each line decoded and cut into sender,
//   command and parameter, and emitted by a signal that reaches the same P panels through
//   connections made by signature;
// - virtual: each line read into a stack buffer and offered to P receivers by plain virtual
//   calls that compare its first bytes.

#include "Kovra.h"
#include "LoopbackPeer.h"
#include "QtBenchmarkMain.h"
#include "ReceivedLines.h"
#include "SMsg.h"
#include "SenderAddress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int giveUpMs = 5000;

// Thread CPU time: what the receiving takes of the processor, the kernel's part included,
// whatever else the machine does meanwhile.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Panel p of ReceivedLines: driver p / 10 of the ten, channel p % 10; beyond 100 panels the
// addresses repeat, as with the same channel shown twice.
QByteArray panelDriver(int p)
{
    return ReceivedLines::driverName(p / ReceivedLines::channels % ReceivedLines::drivers);
}
QByteArray panelChannel(int p)
{
    return ReceivedLines::channelAddress(p / ReceivedLines::channels % ReceivedLines::drivers,
                                         p % ReceivedLines::channels);
}

// One batch of lines per iteration: the peer writes all of it first, then it is received;
// only the receiving is timed. Each iteration's time is CPU time; ns per line is a counter.
template<typename Receive>
void runBatches(benchmark::State &state, LoopbackPeer &peer, Receive receiveAll)
{
    const QVector<QByteArray> lines = ReceivedLines::mix(8);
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
        if (!receiveAll(lines.size())) {
            state.SkipWithError("the lines did not all arrive in time");
            return;
        }
        const double spent = cpuSeconds() - before;
        state.SetIterationTime(spent);
        total += spent;
        count += lines.size();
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

// A panel as far as receiving goes: its slots take the client's messages by the same
// signatures as the channel panels and drop those of other devices by the sender.
class FilterPanel : public QObject
{
    Q_OBJECT

public:
    FilterPanel(const QByteArray &driver, const QByteArray &channel, long &seen)
        : driver(QString::fromLatin1(driver))
        , chAddress(QString::fromLatin1(channel))
        , seen(seen)
    {
    }

    int matches = 0;

public slots:
    void changedIsBusy(const SMsg &msg)
    {
        ++seen;
        if (isFrom(msg.sender, driver))
            ++matches;
    }
    void ansGetValue(const SMsg &msg)
    {
        ++seen;
        if (isFrom(msg.sender, chAddress))
            ++matches;
    }

private:
    QString driver;
    QString chAddress;
    long &seen;
};

// P panels, connected by signature as the channel panels are, to a sender of the client's
// three signals.
std::vector<std::unique_ptr<FilterPanel>> connectPanels(QObject &client, int count, long &seen)
{
    std::vector<std::unique_ptr<FilterPanel>> panels;
    for (int p = 0; p < count; ++p) {
        panels.push_back(std::make_unique<FilterPanel>(panelDriver(p), panelChannel(p), seen));
        FilterPanel *panel = panels.back().get();
        QObject::connect(&client, SIGNAL(AnsIsBusy(SMsg)), panel, SLOT(changedIsBusy(SMsg)));
        QObject::connect(&client, SIGNAL(EvChangedIsBusy(SMsg)), panel, SLOT(changedIsBusy(SMsg)));
        QObject::connect(&client, SIGNAL(AnsGetValue(SMsg)), panel, SLOT(ansGetValue(SMsg)));
    }
    return panels;
}

void KovraReceive(benchmark::State &state)
{
    QTemporaryDir keys;
    QFile keyFile(keys.filePath(QStringLiteral("Pelun.key")));
    keyFile.open(QIODevice::WriteOnly);
    keyFile.write("k0\n");
    keyFile.close();

    LoopbackPeer peer;
    Kovra kovra;
    kovra.SetUp(QStringLiteral("127.0.0.1"), peer.portText(), QStringLiteral("Pelun"),
                keys.filePath(QStringLiteral("Pelun")));
    long seen = 0;
    const auto panels = connectPanels(kovra, int(state.range(0)), seen);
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

    const long perLine = long(panels.size());
    runBatches(state, peer, [&](int lines) {
        const long target = seen + lines * perLine;
        return receiveUntil([&] { return seen >= target; });
    });
}
BENCHMARK(KovraReceive)->Arg(1)->Arg(10)->Arg(100)->UseManualTime();

// The signature floor's client: a line is decoded and cut at the ">" and the first two runs
// of blanks into the three fields a panel reads, and dispatched by its command word. The
// record is the client's own type, so that the same panels take it by the same signatures.
class MinimalClient : public QObject
{
    Q_OBJECT

public:
    void take(const char *line, int length)
    {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        const char *end = line + length;
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        const char *gt = std::find(line, end, '>');
        const char *receiverEnd = std::find_if(gt, end, blank);
        const char *command = std::find_if_not(receiverEnd, end, blank);
        const char *commandEnd = std::find_if(command, end, blank);
        const char *params = std::find_if_not(commandEnd, end, blank);
        const QLatin1String word(command, int(commandEnd - command));
        msg.sender = QString::fromUtf8(line, int(gt - line));
        msg.command = word;
        msg.params = QString::fromUtf8(params, int(end - params));
        if (word == QLatin1String("@GetValue"))
            emit AnsGetValue(msg);
        else if (word == QLatin1String("@IsBusy"))
            emit AnsIsBusy(msg);
        else if (word == QLatin1String("_ChangedIsBusy"))
            emit EvChangedIsBusy(msg);
    }

signals:
    void AnsIsBusy(const SMsg &msg);
    void AnsGetValue(const SMsg &msg);
    void EvChangedIsBusy(const SMsg &msg);

private:
    SMsg msg;
};

// The floors read from a plain socket on the peer; each complete line goes to `take`.
template<typename Take> void receiveLines(benchmark::State &state, Take take)
{
    LoopbackPeer peer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!peer.waitForClient()) {
        state.SkipWithError("the socket did not connect");
        return;
    }
    long lines = 0;
    QObject::connect(&socket, &QIODevice::readyRead, [&] {
        char buffer[4001];
        while (socket.canReadLine()) {
            const qint64 length = socket.readLine(buffer, sizeof buffer);
            take(buffer, int(length));
            ++lines;
        }
    });
    runBatches(state, peer, [&](int batchLines) {
        const long target = lines + batchLines;
        return receiveUntil([&] { return lines >= target; });
    });
}

void KovraReceive_signature(benchmark::State &state)
{
    MinimalClient client;
    long seen = 0;
    const auto panels = connectPanels(client, int(state.range(0)), seen);
    receiveLines(state, [&](const char *line, int length) { client.take(line, length); });
}
BENCHMARK(KovraReceive_signature)->Arg(1)->Arg(10)->Arg(100)->UseManualTime();

// A receiver of the virtual floor: one virtual call per line, which compares the sender (the bytes
// before the first ">") with its own address.
class Receiver
{
public:
    virtual ~Receiver() = default;
    virtual void offer(const char *line, int length) = 0;
};

class AddressReceiver : public Receiver
{
public:
    explicit AddressReceiver(const QByteArray &address)
        : address(address)
    {
    }
    void offer(const char *line, int length) override
    {
        ++seen;
        const int senderLength = int(std::find(line, line + length, '>') - line);
        if (senderLength == address.size()
            && std::equal(line, line + senderLength, address.cbegin()))
            ++matches;
    }

    long seen = 0;
    int matches = 0;

private:
    QByteArray address;
};

void KovraReceive_virtual(benchmark::State &state)
{
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int p = 0; p < state.range(0); ++p)
        receivers.push_back(std::make_unique<AddressReceiver>(panelChannel(p)));
    receiveLines(state, [&](const char *line, int length) {
        for (const auto &receiver : receivers)
            receiver->offer(line, length);
    });
}
BENCHMARK(KovraReceive_virtual)->Arg(1)->Arg(10)->Arg(100)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}

#include "bench_receive.moc"
