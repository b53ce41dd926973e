/*
 * Turns an alarm event into text for display or a CSV row, and turns an event's wording back into
 * its kind. One table of words serves both directions, and field() is the single place that
 * decides what a column holds, so csvFields() only walks the columns in order.
 */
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

namespace {

// Indexed by the numeric value of Kind, so the order here must follow that enum; kindOf() casts
// the position straight back.
const char *const kindWords[] = { "entered",         "left",
                                  "acknowledged",    "changed",
                                  "shelved",         "unshelved",
                                  "out of service",  "returned to service",
                                  "flood began",     "flood ended",
                                  "monitor started", "monitor stopped",
                                  "connection lost", "connection restored",
                                  "silenced" };
constexpr int kindCount = int(sizeof kindWords / sizeof *kindWords);

} // namespace

QString AlarmEvent::kindText(Kind kind)
{
    const int index = int(kind);
    // A value outside the table gives an empty string instead of reading past its end.
    return index >= 0 && index < kindCount ? QLatin1String(kindWords[index]) : QString();
}

// The match is exact, case included; on failure *kind is left untouched, so callers must check the
// result.
bool AlarmEvent::kindOf(const QString &text, Kind *kind)
{
    for (int index = 0; index < kindCount; ++index) {
        if (text == QLatin1String(kindWords[index])) {
            *kind = Kind(index);
            return true;
        }
    }
    return false;
}

bool AlarmEvent::aboutChannel() const
{
    // Relies on declaration order: a kind placed before FloodBegan counts as a channel's, and
    // field() then writes its level.
    return kind < Kind::FloodBegan;
}

QStringList AlarmEvent::csvHeader()
{
    // Must stay in the column order that field() switches on, since csvFields() emits values by
    // position.
    return {
        QStringLiteral("time"),      QStringLiteral("module"),   QStringLiteral("channel address"),
        QStringLiteral("event"),     QStringLiteral("level"),    QStringLiteral("level name"),
        QStringLiteral("raw value"), QStringLiteral("priority"), QStringLiteral("operator"),
        QStringLiteral("host"),      QStringLiteral("comment")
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
        return aboutChannel() ? QString::number(level) : QString();
    case LevelName:
        return levelName;
    case Raw:
        return raw;
    case Priority:
        // Zero or less means no priority and leaves the cell empty.
        return priority > 0 ? QString::number(priority) : QString();
    case Operator:
        return operatorName;
    case Host:
        return host;
    case Comment:
        return comment;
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
