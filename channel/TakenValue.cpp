#include "TakenValue.h"

#include <QLocale>

QString TakenValue::arrivalText() const
{
    const QDateTime local = arrival();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString TakenValue::valueText() const
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QStringList TakenValue::csvHeader()
{
    return { QStringLiteral("time"), QStringLiteral("raw value"), QStringLiteral("display value"),
             QStringLiteral("level"), QStringLiteral("level name") };
}

QStringList TakenValue::csvFields() const
{
    return { arrivalText(), raw, valueText(), QString::number(level), levelName };
}
