#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The key file and the challenge rule, shared by the client and the simulated server:
// the server's challenge number selects one of the whitespace-separated keys.
namespace KeyFile {

// Every whitespace-delimited word of the device, in order.
QStringList readKeys(QIODevice &device);

// The challenge line as a decimal number; a line that is not one gives 0, and says so in
// `isNumber` when given.
int challengeNumber(const QByteArray &line, bool *isNumber = nullptr);

// The key at n modulo the number of keys; a negative n takes the non-negative remainder, so
// the position always lies within the list. No keys give the empty text.
QString keyAt(const QStringList &keys, int n);

} // namespace KeyFile
