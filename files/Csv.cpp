/*
 * Turns plain texts into CSV rows: line() passes each one through field() before joining, so text
 * that is already quoted would be quoted a second time.
 */
#include "files/Csv.h"

#include <QDateTime>

namespace Csv {

QString field(const QString &text)
{
    const QLatin1Char quote('"');
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(quote)
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on: a"b becomes "a""b". The other order
    // would double the outer pair too.
    quoted.replace(quote, QStringLiteral("\"\""));
    return quote + quoted + quote;
}

QString line(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &each : fields)
        quoted.append(field(each));
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString time(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    // Qt prints a plain local time without its offset, hence the conversion to a time with a fixed
    // one.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace Csv
