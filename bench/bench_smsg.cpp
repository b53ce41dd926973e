// SMsg::Parse against the least work that parsing a received line needs.

#include "bench/ReceivedLines.h"
#include "client/SMsg.h"

#include <QStringView>

#include <benchmark/benchmark.h>

namespace {

// The lines as the client hands them to Parse: decoded, without their newline.
QVector<QString> receivedTexts()
{
    QVector<QString> texts;
    for (const QByteArray &line : ReceivedLines::mix(3))
        texts << QString::fromUtf8(line.left(line.size() - 1));
    return texts;
}

// Each iteration takes the next line into the one text buffer the client reuses, and parses
// it into the one record the client reuses.
void SMsgParse(benchmark::State &state)
{
    const QVector<QString> texts = receivedTexts();
    QString text;
    SMsg msg;
    int next = 0;
    for (auto _ : state) {
        const QString &line = texts.at(next);
        text.setUnicode(line.constData(), line.size());
        benchmark::DoNotOptimize(msg.Parse(text));
        if (++next == texts.size())
            next = 0;
    }
}
BENCHMARK(SMsgParse);

struct Boundaries
{
    int length = 0;
    int gt = -1;
    int senderDot = -1;
    int receiverEnd = -1;
    int receiverDot = -1;
    int commandEnd = -1;
    int kind = SMsg::Malformed;
    int code = SMsg::NoCommand;
};

// One pass over the line that collapses its whitespace into a buffer on the stack and notes
// where the fields begin and end, then the command code: every field could be cut out of
// the buffer from here, but none is built.
void findBoundaries(QStringView text, QChar *buffer, Boundaries &b)
{
    b = Boundaries();
    int w = 0;
    bool blankPending = false;
    for (const QChar c : text) {
        const bool printable = c.unicode() > ' ' && c.unicode() < 0x7f;
        if (!printable && c.isSpace()) {
            blankPending = w > 0;
            continue;
        }
        if (blankPending) {
            if (b.gt >= 0 && b.receiverEnd < 0)
                b.receiverEnd = w;
            else if (b.receiverEnd >= 0 && b.commandEnd < 0 && w > b.receiverEnd + 1)
                b.commandEnd = w;
            buffer[w++] = QLatin1Char(' ');
            blankPending = false;
        }
        if (c == QLatin1Char('>') && b.gt < 0)
            b.gt = w;
        else if (c == QLatin1Char('.') && b.receiverEnd < 0)
            (b.gt < 0 ? b.senderDot : b.receiverDot) = w;
        buffer[w++] = c;
    }
    b.length = w;
    if (b.gt < 0 || b.receiverEnd < 0)
        return;
    const int commandStart = b.receiverEnd + 1;
    const QChar prefix = buffer[commandStart];
    b.kind = prefix == QLatin1Char('_') ? SMsg::Ev
        : prefix == QLatin1Char('@')    ? SMsg::Ans
                                        : SMsg::Ask;
    const int commandLength = (b.commandEnd < 0 ? w : b.commandEnd) - commandStart;
    const QStringView command(buffer + commandStart, commandLength);
    for (const SMsg::CommandEntry *entry = SMsg::commandTable; entry->code != SMsg::NoCommand;
         ++entry) {
        if (command == entry->word) {
            b.code = entry->code;
            break;
        }
    }
}

void SMsgParse_floor(benchmark::State &state)
{
    const QVector<QString> texts = receivedTexts();
    QChar line[4096];
    QChar buffer[4096];
    Boundaries boundaries;
    int next = 0;
    for (auto _ : state) {
        const QString &text = texts.at(next);
        std::copy(text.cbegin(), text.cend(), line);
        findBoundaries(QStringView(line, text.size()), buffer, boundaries);
        benchmark::DoNotOptimize(boundaries);
        if (++next == texts.size())
            next = 0;
    }
}
BENCHMARK(SMsgParse_floor);

} // namespace

BENCHMARK_MAIN();
