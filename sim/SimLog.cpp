#include "sim/SimLog.h"

#include <QTime>

#include <cstdio>

namespace {

// Lines come from the network: control characters must not reach the reader's terminal.
QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString timestamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

void SimLog::plain(const QString &text)
{
    write(text);
}

void SimLog::received(const QString &node, const QString &line)
{
    // An empty node name would leave a gap that splits the fields differently.
    const QString label = node.isEmpty() ? QStringLiteral("-") : node;
    write(timestamp() + QLatin1Char(' ') + printable(label) + QLatin1String(" < ")
          + printable(line));
}

void SimLog::event(const QString &text)
{
    write(timestamp() + QLatin1String(" * ") + printable(text));
}

void SimLog::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
