// The metrics for Prometheus: a scrape of 400 panels, built and written to a loopback socket
// for one request and read by the scraper, against a floor that writes the same bytes from a
// plain loop of memcpy and std::to_chars (its head by snprintf) to the same kind of socket;
// the text alone against the same loop; and what the metrics add to each value the channel
// code takes.

#include "bench/QtBenchmarkMain.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsSource.h"
#include "metrics/MetricsText.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Times three costs, each beside a floor: a whole scrape over loopback, the making of the text,
// and the upkeep of the counters per value. plant() supplies fixed data, which MetricsText and
// PlainText turn into text; samePlainText compares the two results before a floor is timed. For a
// scrape, the plain server and Scraper live on one thread, and Scraper's wait loop delivers the
// events of both. A run's first scrape is untimed and sets the answer length that later scrapes
// count up to. The limit here covers one wait, be it a connect or a scrape.
constexpr int giveUpMs = 5000;

// A plant's panels: ten channels to a driver, most with a value in some level.
MetricsSnapshot plant(int panels)
{
    MetricsSnapshot snapshot;
    snapshot.processMetrics = { true, 2, QStringLiteral("0.1") };
    for (int i = 0; i < panels; ++i) {
        ChannelMetrics channel;
        channel.module = QStringLiteral("Monitor %1").arg(i);
        channel.id = QString::number(i + 1);
        // Ten channels share a counter number: i = 23 gives Counter3.Ch4.
        channel.address = QStringLiteral("Counter%1.Ch%2").arg(i / 10 + 1).arg(i % 10 + 1);
        // False for i = 0, 50, 100 and so on, so 8 of 400 panels take the path without a value.
        channel.hasValue = i % 50 != 0;
        channel.rawText = QString::number(1000 + 37 * i);
        channel.value = (1000 + 37 * i) / 2500.0;
        channel.level = i % 4;
        // The product is taken modulo 1000 before scaling, which keeps ages below one second: i =
        // 150 gives 1050 % 1000 = 50, so 0.05 s.
        channel.ageSeconds = 0.001 * (i * 7 % 1000);
        channel.stale = i % 97 == 0;
        channel.counters = { quint64(86400 + i), quint64(i % 13), quint64(i % 3) };
        snapshot.channels.append(channel);
    }
    return snapshot;
}

// The same bytes as MetricsText, from the plainest code that makes them: the families' HELP
// and TYPE lines are taken from a text of MetricsText once, everything else is written here.
class PlainText
{
public:
    // Relies on each family's HELP line coming before its TYPE line: HELP opens a new head, TYPE
    // completes it and adds the name, so heads and names share one index. Sample lines are passed
    // over.
    explicit PlainText(const QByteArray &sample)
    {
        for (const QByteArray &line : sample.split('\n')) {
            if (line.startsWith("# HELP "))
                heads.emplace_back(line.constData(), size_t(line.size()));
            else if (line.startsWith("# TYPE ")) {
                heads.back() += '\n';
                heads.back().append(line.constData(), size_t(line.size()));
                heads.back() += '\n';
                // The name lies between the 7 characters of "# TYPE " and the last space. In "#
                // TYPE pelun_connected gauge" that space is at 22, so 15 characters are taken from
                // position 7.
                names.emplace_back(line.mid(7, line.lastIndexOf(' ') - 7).toStdString());
            }
        }
    }

    // Addresses heads and names by fixed numbers, 0 to 2 for the process and 3 to 11 for the
    // channels, so the sample given to the constructor must list its families in this same order.
    void write(const MetricsSource &source, std::string &out)
    {
        out.clear();
        const ProcessMetrics process = source.process();
        out += heads[0];
        out += "pelun_build_info{version=";
        appendLabel(out, process.version);
        out += "} 1\n";
        out += heads[1];
        out += process.connected ? "pelun_connected 1\n" : "pelun_connected 0\n";
        out += heads[2];
        out += "pelun_connection_losses_total ";
        appendNumber(out, process.connectionLossesTotal);
        out += '\n';

        const int count = source.channelCount();
        // Channels and label sets are gathered once per call, because the text is ordered by
        // family and each of the nine channel families walks all channels again.
        channels.clear();
        labels.clear();
        for (int i = 0; i < count; ++i) {
            channels.push_back(source.channel(i));
            std::string label = "{module=";
            appendLabel(label, channels.back().module);
            label += ",id=";
            appendLabel(label, channels.back().id);
            label += ",address=";
            appendLabel(label, channels.back().address);
            label += '}';
            labels.push_back(std::move(label));
        }
        using C = const ChannelMetrics &;
        // An empty optional makes family() leave the channel's line out. With 400 panels the three
        // families that use this have 392 lines each, the other six 400.
        const auto valued
            = [](C c, double v) { return c.hasValue ? std::optional(v) : std::nullopt; };
        family(out, 3, [&](C c) { return valued(c, c.value); });
        family(out, 4, [&](C c) { return valued(c, c.hasValue ? c.rawText.toDouble() : 0); });
        family(out, 5, [](C c) { return std::optional(double(c.level)); });
        family(out, 6, [&](C c) { return valued(c, c.ageSeconds); });
        family(out, 7, [](C c) { return std::optional(c.stale ? 1.0 : 0.0); });
        family(out, 8, [](C c) { return std::optional(c.unacknowledged ? 1.0 : 0.0); });
        // Counters are not turned into double as the level is: the shortest form of the double
        // 100000 is "1e+05", while the integer prints as "100000".
        family(out, 9, [](C c) { return std::optional(c.counters.valuesTotal); });
        family(out, 10, [](C c) { return std::optional(c.counters.levelAlertsTotal); });
        family(out, 11, [](C c) { return std::optional(c.counters.errorAnswersTotal); });
    }

    // Twelve is the three process families and the nine channel families that write() addresses.
    bool complete() const { return heads.size() == 12 && names.size() == 12; }

private:
    // The head is written even if no channel yields a number. The number's type follows from what
    // `value` returns, which picks the integer or floating-point form of appendNumber.
    template<typename Value> void family(std::string &out, int index, Value value)
    {
        out += heads[index];
        for (size_t i = 0; i < channels.size(); ++i) {
            if (const auto number = value(channels[i])) {
                out += names[index];
                out += labels[i];
                out += ' ';
                appendNumber(out, *number);
                out += '\n';
            }
        }
    }

    template<typename Number> static void appendNumber(std::string &out, Number value)
    {
        // to_chars would spell these "nan" and "inf", whereas the Prometheus text format has NaN,
        // +Inf and -Inf.
        if constexpr (std::is_floating_point_v<Number>) {
            if (std::isnan(value)) {
                out += "NaN";
                return;
            }
            if (std::isinf(value)) {
                out += value > 0 ? "+Inf" : "-Inf";
                return;
            }
        }
        // The shortest form of a double needs at most 24 characters and a 64-bit integer at most
        // 20, so the conversion fits.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, size_t(end.ptr - digits));
    }

    // Adds the surrounding quotes itself, so callers append only the label's name and the equals
    // sign. A value a"b comes out as "a\"b".
    static void appendLabel(std::string &out, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        out += '"';
        // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all above
        // the ASCII range and cannot match a quote, backslash or newline.
        for (const char c : utf8) {
            if (c == '\\' || c == '"')
                out += '\\';
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        out += '"';
    }

    std::vector<std::string> heads;
    std::vector<std::string> names;
    std::vector<ChannelMetrics> channels;
    std::vector<std::string> labels;
};

// The floor's server: answers each read of a request with the plain text behind a head made
// by snprintf.
class PlainServer
{
public:
    // Keeps references only, so the source and the PlainText must outlive the server; the floor
    // benchmark declares both before it.
    PlainServer(const MetricsSource &source, PlainText &text)
        : source(source)
        , text(text)
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Answers go to the socket taken last, which suits the single connection that a run
            // opens.
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this] { answer(); });
        });
    }

    // Port 0 lets the system choose a free port, which port() reports once listening has
    // succeeded.
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }

private:
    void answer()
    {
        // The request is dropped unparsed and each read counts as one request. This rests on the
        // scraper sending its short GET in one write and waiting for the answer before the next.
        socket->readAll();
        // The body must be complete before the head is made, since Content-Length is taken from
        // its size.
        text.write(source, body);
        char date[40];
        const std::time_t now = std::time(nullptr);
        std::tm utc {};
        gmtime_r(&now, &utc);
        // In the C locale this gives 29 characters on any day, so the head keeps its length
        // between scrapes, as the scraper's byte count needs.
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
        char head[256];
        const int length = std::snprintf(head, sizeof head,
                                         "HTTP/1.1 200 OK\r\nDate: %s\r\nContent-Type: %s\r\n"
                                         "Content-Length: %zu\r\nConnection: keep-alive\r\n\r\n",
                                         date, MetricsText::contentType, body.size());
        socket->write(head, length);
        socket->write(body.data(), qint64(body.size()));
    }

    const MetricsSource &source;
    PlainText &text;
    QTcpServer server;
    // Owned by the QTcpServer, whose child it is; null until the first connection.
    QTcpSocket *socket = nullptr;
    std::string body;
};

// A scraper on one persistent connection: sends a GET, then runs the event loop (the
// server's side too) until the whole answer is in.
class Scraper
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return runUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }

    // The first scrape learns the answer's length from its head.
    bool scrape()
    {
        socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        qint64 received = 0;
        // This test also does the reading, so each call consumes what has arrived. Once the length
        // is known only bytes are counted, which requires every answer to be as long as the first.
        return runUntil([&] {
            const QByteArray bytes = socket.readAll();
            if (answerBytes == 0)
                learnLength(bytes);
            received += bytes.size();
            return answerBytes > 0 && received >= answerBytes;
        });
    }

private:
    // Needs the whole head in one read; on an empty read it leaves the length at 0 and the wait
    // goes on.
    void learnLength(const QByteArray &bytes)
    {
        const int headEnd = bytes.indexOf("\r\n\r\n");
        const int field = bytes.indexOf("Content-Length: ");
        if (headEnd > 0 && field > 0)
            answerBytes = headEnd + 4
                + bytes.mid(field + 16, bytes.indexOf('\r', field) - field - 16).toLongLong();
    }

    template<typename Done> bool runUntil(Done done)
    {
        bool late = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&late] { late = true; });
        guard.start(giveUpMs);
        // The condition is tested before the time limit, so an answer that arrives together with
        // the timeout still counts.
        while (!done()) {
            if (late)
                return false;
            // Blocks until some event comes. The guard timer is itself such an event, so a silent
            // peer cannot hold the loop for good.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    QTcpSocket socket;
    // 0 means not yet learned.
    qint64 answerBytes = 0;
};

void runScrapes(benchmark::State &state, quint16 port)
{
    Scraper scraper;
    // Done before the timed loop, so connecting and learning the length stay out of the
    // measurement.
    if (!scraper.connectTo(port) || !scraper.scrape()) {
        state.SkipWithError("the first scrape did not complete");
        return;
    }
    for (auto _ : state) {
        if (!scraper.scrape()) {
            state.SkipWithError("a scrape did not complete in time");
            break;
        }
    }
}

QByteArray metricsText(const MetricsSource &source)
{
    QByteArray text;
    MetricsText::write(source, text);
    return text;
}

// The plain loop must make exactly the bytes it stands in for.
bool samePlainText(benchmark::State &state, const MetricsSource &source, PlainText &plain)
{
    std::string text;
    plain.write(source, text);
    if (plain.complete() && QByteArray::fromStdString(text) == metricsText(source))
        return true;
    // Marks the run as failed here, so callers need only return.
    state.SkipWithError("the plain loop does not make the same text");
    return false;
}

void MetricsScrape(benchmark::State &state)
{
    const MetricsSnapshot source = plant(int(state.range(0)));
    MetricsServer server(source);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    runScrapes(state, server.port());
}
BENCHMARK(MetricsScrape)->Arg(400)->Unit(benchmark::kMicrosecond);

void MetricsScrape_floor(benchmark::State &state)
{
    const MetricsSnapshot source = plant(int(state.range(0)));
    PlainText plain(metricsText(source));
    if (!samePlainText(state, source, plain))
        return;
    PlainServer server(source, plain);
    if (!server.listen()) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    runScrapes(state, server.port());
}
BENCHMARK(MetricsScrape_floor)->Arg(400)->Unit(benchmark::kMicrosecond);

void MetricsTextWrite(benchmark::State &state)
{
    const MetricsSnapshot source = plant(int(state.range(0)));
    QByteArray text;
    for (auto _ : state) {
        MetricsText::write(source, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(MetricsTextWrite)->Arg(400)->Unit(benchmark::kMicrosecond);

void MetricsTextWrite_floor(benchmark::State &state)
{
    const MetricsSnapshot source = plant(int(state.range(0)));
    PlainText plain(metricsText(source));
    if (!samePlainText(state, source, plain))
        return;
    // Kept across iterations, so after the first ones the floor writes into memory it already has.
    std::string text;
    for (auto _ : state) {
        plain.write(source, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(MetricsTextWrite_floor)->Arg(400)->Unit(benchmark::kMicrosecond);

// What a channel keeps of each value for a scrape, with the counters the metrics add, and
// without: the raw text (shared, not copied), the display value, the level, the time it came.
struct ChannelRecord
{
    QString raw;
    double value = 0;
    int level = 0;
    std::chrono::steady_clock::time_point arrival;
    ChannelCounters counters;
};

// Both instances do the same work except for the counters, so the difference between their times
// is the counters' cost. Without noinline the compiler could merge the call into the loop and blur
// that.
template<bool counted>
__attribute__((noinline)) void takeValue(ChannelRecord &record, const QString &raw, double value,
                                         int level)
{
    record.raw = raw;
    record.value = value;
    // Must be compared before the new level is stored, or no change would ever be seen.
    const bool newLevel = level != record.level;
    record.level = level;
    record.arrival = std::chrono::steady_clock::now();
    if constexpr (counted) {
        ++record.counters.valuesTotal;
        // The bool adds 0 or 1 without a branch. For levels 0, 1, 2, 0 on a fresh record it adds
        // 0, 1, 1, 1, so 4 values give a count of 3.
        record.counters.levelAlertsTotal += newLevel;
    }
}

template<bool counted> void perValue(benchmark::State &state)
{
    // Built before the loop, so an iteration only shares a string and does not allocate one.
    const QVector<QString> raws { QStringLiteral("1234"), QStringLiteral("5678"),
                                  QStringLiteral("91011") };
    ChannelRecord record;
    int next = 0;
    for (auto _ : state) {
        takeValue<counted>(record, raws.at(next), next * 0.5, next);
        // Makes the compiler treat the record's stores as seen, so it cannot drop those the next
        // iteration overwrites.
        benchmark::ClobberMemory();
        // Steps 0, 1, 2, 0, so from the second value on each one brings a new level and the
        // counter changes every time.
        next = next == 2 ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(record.counters.valuesTotal);
}

void MetricsPerValue(benchmark::State &state)
{
    perValue<true>(state);
}
BENCHMARK(MetricsPerValue);

void MetricsPerValue_floor(benchmark::State &state)
{
    perValue<false>(state);
}
BENCHMARK(MetricsPerValue_floor);

} // namespace

int main(int argc, char **argv)
{
    // Sockets and timers need an application object for their events; no window is involved, so
    // QCoreApplication is enough.
    return runBenchmarks<QCoreApplication>(argc, argv);
}
