#include "channel/TakenValue.h"

#include "files/Csv.h"

QString TakenValue::arrivalText() const
{
    return Csv::time(arrivalMs);
}

QString TakenValue::valueText() const
{
    // Fifteen significant digits, all that a double holds of a decimal number: the division by
    // the full scale leaves no noise in the last digits ("5.51", not "5.510000000000001").
    return QString::number(value, 'g', 15);
}

QStringList TakenValue::csvHeader()
{
    return { QStringLiteral("time"), QStringLiteral("raw value"), QStringLiteral("display value"),
             QStringLiteral("level"), QStringLiteral("level name") };
}

QStringList TakenValue::channelCsvHeader()
{
    QStringList header = csvHeader();
    header.insert(1, QStringLiteral("module"));
    header.insert(2, QStringLiteral("channel address"));
    return header;
}

QStringList TakenValue::channelCsvFields(const QString &module, const QString &address) const
{
    QStringList fields = csvFields();
    fields.insert(1, module);
    fields.insert(2, address);
    return fields;
}

QStringList TakenValue::csvFields() const
{
    return { arrivalText(), raw, valueText(), QString::number(level), levelName };
}
