#include "FuzzCheck.h"
#include "HeadlessApplication.h"
#include "Levels.h"
#include "client/Kovra.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/ChannelRouter.h"
#include "panel/aIC.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/socket.h>

#include <cstdint>
#include <memory>

namespace {

// Chunk sizes for one stream, all from the input's first byte: 0 sends the whole stream at
// once, n > 0 sends pieces of 1 to n bytes, and after maxPieces of them the rest at once
// (each piece costs a write and a pass of the event loop). The fuzzer mutates that byte like
// any other, so every way of cutting the stream gets its turn.
class Chunker
{
public:
    explicit Chunker(std::uint8_t limit)
        : limit(limit)
        , state(0x9e3779b9u * (limit + 1u))
    {
    }

    std::size_t next(std::size_t left)
    {
        if (limit == 0 || ++pieces > maxPieces)
            return left;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return std::min<std::size_t>(left, 1 + state % limit);
    }

private:
    static constexpr int maxPieces = 64;

    std::uint8_t limit;
    std::uint32_t state;
    int pieces = 0;
};

// The stream of an input: its bytes after the first, where 0x7f n c stands for (n + 1) × 32
// copies of the byte c (up to 16 KiB in all). Lines over the client's 4000-byte limit then
// fit into short inputs, which keeps the fuzzer fast.
QByteArray expandedStream(const std::uint8_t *data, std::size_t size)
{
    constexpr std::uint8_t run = 0x7f;
    constexpr int longest = 16384;
    QByteArray stream;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == run && i + 2 < size) {
            const int count = std::min((data[i + 1] + 1) * 32, longest - int(stream.size()));
            stream.append(std::max(count, 0), char(data[i + 2]));
            i += 2;
        } else {
            stream.append(char(data[i]));
        }
    }
    return stream;
}

ModuleConfig module(const QString &name, const QString &type, const QString &id,
                    const QString &driver, const QString &ch)
{
    ModuleConfig config;
    config.name = name;
    config.type = type;
    config.id = id;
    config.driver = driver;
    config.ch = ch;
    config.isParent = true;
    config.fullScale = 1000.0;
    config.monitorCycle = 1000;
    return config;
}

// The client named "Pelun" with two parent panels (a CT08 on driver "D", channel "1", and a
// 974 on driver "E", channel "x"), connected over loopback to a server played by the harness.
// Each input is everything one server sends on one connection, from the challenge on.
class ReceiveRig
{
public:
    ReceiveRig()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QFile keys(dir.filePath(QStringLiteral("Pelun.key")));
        if (keys.open(QIODevice::WriteOnly))
            keys.write("fuzz-key-0 fuzz-key-1\nfuzz-key-2\n");
        keys.close();
        kovra.SetUp(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()),
                    QStringLiteral("Pelun"), dir.filePath(QStringLiteral("Pelun")));
        const QColor green(0, 200, 0);
        levels.levels
            = { steadyLevel(0.0, 5.0, green, 1, true), steadyLevel(5.0, 10.0, green, 2, true) };
        addPanel(module(QStringLiteral("Ct"), QStringLiteral("CT08"), QStringLiteral("1"),
                        QStringLiteral("D"), QStringLiteral("1")));
        for (auto signal : { &Kovra::AskEmitAlertLevel, &Kovra::AnsIsBusy, &Kovra::AnsGetValue,
                             &Kovra::EvChangedIsBusy, &Kovra::EvChangedValue })
            QObject::connect(&kovra, signal, [this] { ++dispatched; });
        addPanel(module(QStringLiteral("Mca"), QStringLiteral("974"), QStringLiteral("2"),
                        QStringLiteral("E"), QStringLiteral("x")));
    }

    void run(const std::uint8_t *data, std::size_t size)
    {
        if (connectedOnce)
            kovra.ReConnect();
        else
            kovra.ConnectToKovra();
        connectedOnce = true;
        std::unique_ptr<QTcpSocket> peer = acceptClient();
        FUZZ_CHECK(peer);

        Chunker chunker(size > 0 ? data[0] : 0);
        const QByteArray stream = expandedStream(data, size);
        dispatched = 0;
        for (std::size_t sent = 0, left = std::size_t(stream.size()); left > 0;) {
            const std::size_t piece = chunker.next(left);
            peer->write(stream.constData() + sent, qint64(piece));
            peer->flush();
            // Loopback delivers a flushed write at once: one pass of the event loop lets the
            // client read it (and write out what it answered to the piece before).
            QCoreApplication::processEvents();
            sent += piece;
            left -= piece;
        }
        resetConnection(*peer);
        // Every message comes from a line of its own: the first line is the challenge and
        // the second the confirmation, so at most one per newline after those.
        FUZZ_CHECK(dispatched <= std::max(0, int(stream.count('\n')) - 2));
    }

private:
    void addPanel(const ModuleConfig &config)
    {
        auto *panel = new aIC;
        panel->setParent(&window);
        panel->setKovra(&kovra);
        panel->configure(config);
        panel->setLevelTable(&levels);
        router.add(panel->channelDriver());
    }

    // Two passes of the event loop: the client takes what came, then writes what it answered.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QTcpSocket> acceptClient()
    {
        for (int pass = 0; pass < 10000 && !server.hasPendingConnections(); ++pass)
            QCoreApplication::processEvents();
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        if (peer) {
            peer->setParent(nullptr);
            // The client learns that its connection is made before the first byte arrives.
            settle();
        }
        return peer;
    }

    // A reset rather than a close: closed connections would pile up in TIME_WAIT and use
    // up the loopback ports within seconds.
    void resetConnection(QTcpSocket &peer)
    {
        const linger immediate { 1, 0 };
        ::setsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate,
                     sizeof immediate);
        peer.abort();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    QTcpServer server;
    Kovra kovra;
    ChannelRouter router { &kovra };
    AlertLevelTable levels;
    QWidget window;
    bool connectedOnce = false;
    int dispatched = 0;
};

} // namespace

PELUN_HEADLESS_FUZZER(ReceiveRig)
