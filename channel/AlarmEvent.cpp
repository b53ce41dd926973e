#include "channel/AlarmEvent.h"

#include "files/Csv.h"

#include <QDateTime>

QString AlarmEvent::timeText() const
{
    return Csv::time(timeMs);
}

QString AlarmEvent::dateText() const
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("yyyy-MM-dd"));
}

QString AlarmEvent::clockText() const
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString AlarmEvent::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Entered:
        return QStringLiteral("entered");
    case Kind::Left:
        return QStringLiteral("left");
    case Kind::Acknowledged:
        return QStringLiteral("acknowledged");
    }
    return QString();
}

QStringList AlarmEvent::csvHeader()
{
    return {
        QStringLiteral("time"),     QStringLiteral("module"), QStringLiteral("channel address"),
        QStringLiteral("event"),    QStringLiteral("level"),  QStringLiteral("level name"),
        QStringLiteral("raw value")
    };
}

QString AlarmEvent::field(int column) const
{
    switch (column) {
    case Time:
        return timeText();
    case Module:
        return moduleName;
    case Address:
        return chAddress;
    case Event:
        return kindText(kind);
    case Level:
        return QString::number(level);
    case LevelName:
        return levelName;
    case Raw:
        return raw;
    }
    return QString();
}

QStringList AlarmEvent::csvFields() const
{
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column)
        fields.append(field(column));
    return fields;
}
