/*
 * Turns a key file into a list and a challenge line into an index for it.
 */
#include "client/KeyFile.h"

#include <QTextStream>

namespace KeyFile {

QStringList readKeys(QIODevice &device)
{
    QStringList keys;
    QTextStream stream(&device);
    QString word;
    while (!stream.atEnd()) {
        stream >> word;
        // Trailing whitespace makes the last read come back empty.
        if (!word.simplified().isEmpty())
            keys.append(word);
    }
    return keys;
}

int challengeNumber(const QByteArray &line, bool *isNumber)
{
    return line.simplified().toInt(isNumber);
}

QString keyAt(const QStringList &keys, int n)
{
    // An empty list would make the remainder below divide by zero.
    if (keys.isEmpty())
        return QString();
    const int count = keys.size();
    // The % keeps the sign of n: with 3 keys, -1 gives -1, then 2.
    const int position = ((n % count) + count) % count;
    return keys.at(position);
}

} // namespace KeyFile
