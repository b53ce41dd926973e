#include "sim/FaultLines.h"

#include <QRandomGenerator>

namespace FaultLines {

namespace {

constexpr int fillerBytes = 4000;

QByteArray valueAnswer(const QString &channel, const QString &client, const QByteArray &value)
{
    return channel.toUtf8() + '>' + client.toUtf8() + " @GetValue " + value;
}

} // namespace

QByteArray garbage(QRandomGenerator &random)
{
    QByteArray bytes(int(random.bounded(1, 201)), Qt::Uninitialized);
    // Both characters are redrawn, as a newline would cut the line in two and a ">" could make it
    // look addressed.
    for (char &byte : bytes) {
        do {
            byte = char(random.bounded(256));
        } while (byte == '\n' || byte == '>');
    }
    return bytes + '\n';
}

QByteArray zeroBytes(const QString &channel, const QString &client, int n)
{
    QByteArray line = valueAnswer(channel, client, QByteArray::number(trapValue));
    // Seven characters past the space falls between "a" and "l", which gives "@GetVa", the zero,
    // then "lue".
    if (n % 2 == 1)
        line.prepend('\0');
    else
        line.insert(line.indexOf(" @GetValue") + 7, '\0');
    return line + '\n';
}

QByteArray overlong(const QString &channel, const QString &client)
{
    return QByteArray(fillerBytes, '#')
        + valueAnswer(channel, client, QByteArray::number(trapValue)) + '\n';
}

QByteArray burstLine(const QStringList &channels, const QString &client, int k, int size)
{
    const int count = int(channels.size());
    // With 3 channels and size 10, the first channel sends 1, 14, 7 and 20 for k = 0, 3, 6 and 9.
    // The channel list must not be empty, as its size divides k.
    const qint64 value = qint64(k) + 1 + ((k / count) % 2) * qint64(size);
    return valueAnswer(channels.at(k % count), client, QByteArray::number(value)) + '\n';
}

QByteArray unknownCommand(const QString &client, int n)
{
    const QByteArray sender = "Flood." + QByteArray::number(n) + QByteArray(3800, 'f');
    return sender + '>' + client.toUtf8() + " Flood\n";
}

} // namespace FaultLines
