#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QRandomGenerator;

// The lines a faulty server slips in between its real ones, each with its newline. The
// value answers among them come from real channel addresses and are addressed to the client's
// bare node name (which every panel hears), so only a client that handles them correctly
// keeps them away from its panels.
namespace FaultLines {

// No simulated counter counts this far: a monitor that shows it took it from a line it should
// have dropped.
constexpr qint64 trapValue = 987654321;

// 1 to 200 random bytes, none of them a newline or a ">": never a message.
QByteArray garbage(QRandomGenerator &random);

// A value answer carrying trapValue behind a zero byte, with nothing usable before the zero:
// the zero at the very start (odd n) or inside the command word (even n).
QByteArray zeroBytes(const QString &channel, const QString &client, int n);

// 4000 filler bytes and then a value answer carrying trapValue, all on one line: a client
// that cut the line into 4000-byte pieces would take the answer as a line of its own.
QByteArray overlong(const QString &channel, const QString &client);

// Line k (from 0) of a burst of `size` value answers: from channel k modulo the number of
// channels, carrying k + 1, plus `size` on every other round over the channels, so that each
// channel's values alternate between the lower and the upper half of 1 to 2 × size.
QByteArray burstLine(const QStringList &channels, const QString &client, int k, int size);

// A command that no client knows, from a sender address of nearly 4000 bytes: the error
// answer to it is as long, so that the answers of a client outgrow what it receives.
QByteArray unknownCommand(const QString &client, int n);

} // namespace FaultLines
