/*
 * Parses arbitrary bytes with SMsg::Parse and holds the record against properties worked out here
 * from the simplified line. The returned kind picks one of two sets of checks, for malformed and
 * for well-formed lines; the sender is checked in both cases once the line has a '>'. The helpers
 * give the expectations: a command word's code, the split of an address and the equality of two
 * records.
 */
#include "FuzzCheck.h"
#include "client/SMsg.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace {

// The entry with NoCommand ends the table, so its word is never compared; a command that matches
// no earlier entry gets that same code.
int expectedCode(const QString &command)
{
    for (const SMsg::CommandEntry *entry = SMsg::commandTable; entry->code != SMsg::NoCommand;
         ++entry) {
        if (command == entry->word)
            return entry->code;
    }
    return SMsg::NoCommand;
}

// node "." sub gives the address back; an address without "." is all node.
void checkAddress(const QString &address, const QString &node, const QString &sub)
{
    // The split is at the last dot, since sub may not hold one: "a.b.c" must give "a.b" and "c".
    // "a." passes with an empty sub.
    if (address.contains(QLatin1Char('.')))
        FUZZ_CHECK(node + QLatin1Char('.') + sub == address && !sub.contains(QLatin1Char('.')));
    else
        FUZZ_CHECK(node == address && sub.isEmpty());
}

bool sameRecord(const SMsg &a, const SMsg &b)
{
    return a.sender == b.sender && a.senderNode == b.senderNode && a.senderSub == b.senderSub
        && a.receiver == b.receiver && a.receiverNode == b.receiverNode
        && a.receiverSub == b.receiverSub && a.command == b.command && a.params == b.params
        && a.paramList == b.paramList && a.kind == b.kind && a.code == b.code && a.line == b.line;
}

} // namespace

// One received line, decoded as the client decodes it (UTF-8, cut at the first zero byte),
// parsed twice into one record. Every field must be a piece of the simplified line at its
// place, and the second parse must give the same record: nothing of the first survives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *zero = std::memchr(bytes, '\0', size);
    const int length = int(zero ? static_cast<const char *>(zero) - bytes : std::ptrdiff_t(size));
    const QString received = QString::fromUtf8(bytes, length);

    SMsg msg;
    // Parse rewrites its argument to the simplified line, so it gets a copy and `received` stays
    // as the input to compare with.
    QString text = received;
    const int kind = msg.Parse(text);
    const QString simplified = received.simplified();
    FUZZ_CHECK(kind == msg.kind);
    FUZZ_CHECK(text == simplified && msg.line == simplified);

    const QString &line = msg.line;
    const int gt = line.indexOf(QLatin1Char('>'));
    if (kind == SMsg::Malformed) {
        // "A>B" is malformed, as no space follows the '>': its params must be "B". Without a '>'
        // the whole line is params.
        FUZZ_CHECK(gt < 0 || line.indexOf(QLatin1Char(' '), gt) < 0);
        FUZZ_CHECK(msg.params == (gt < 0 ? line : line.mid(gt + 1)));
        FUZZ_CHECK(msg.receiver.isEmpty() && msg.command.isEmpty() && msg.paramList.isEmpty());
    } else {
        FUZZ_CHECK(kind == SMsg::Ask || kind == SMsg::Ans || kind == SMsg::Ev);
        FUZZ_CHECK(!msg.command.isEmpty() && !msg.command.contains(QLatin1Char(' ')));
        const QChar prefix = msg.command.at(0);
        FUZZ_CHECK(kind
                   == (prefix == QLatin1Char('@')       ? SMsg::Ans
                           : prefix == QLatin1Char('_') ? SMsg::Ev
                                                        : SMsg::Ask));
        FUZZ_CHECK(msg.code == expectedCode(msg.command));
        // Joining the parts again shows that no character was lost or moved. A simplified line has
        // no space at its end, so the last space is added only before params that are not empty.
        QString rebuilt
            = msg.sender + QLatin1Char('>') + msg.receiver + QLatin1Char(' ') + msg.command;
        if (!msg.params.isEmpty())
            rebuilt += QLatin1Char(' ') + msg.params;
        FUZZ_CHECK(rebuilt == line);
        FUZZ_CHECK(!msg.receiver.contains(QLatin1Char(' ')));
        // A list of one empty string also joins to an empty text, so empty params need the list
        // itself to be empty.
        FUZZ_CHECK(msg.params.isEmpty() ? msg.paramList.isEmpty()
                                        : msg.paramList.join(QLatin1Char(' ')) == msg.params);
        checkAddress(msg.receiver, msg.receiverNode, msg.receiverSub);
    }
    if (gt >= 0) {
        FUZZ_CHECK(msg.sender == line.left(gt));
        checkAddress(msg.sender, msg.senderNode, msg.senderSub);
    }

    // The copy starts with every field filled: a paramList that was appended to without being
    // cleared would come out twice as long.
    SMsg again = msg;
    QString copy = line;
    again.Parse(copy);
    FUZZ_CHECK(sameRecord(again, msg));
    return 0;
}
