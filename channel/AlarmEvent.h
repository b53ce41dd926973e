#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One happening of a channel's alarm: its level was entered or left, or an operator
// acknowledged it. The journal keeps these, and its file and its export write them.
// Its Kind is also what ChannelState::alarmChanged tells.
struct AlarmEvent
{
    Q_GADGET

public:
    enum class Kind { Entered, Left, Acknowledged };
    Q_ENUM(Kind)

    qint64 timeMs = 0; // when it happened, milliseconds since the epoch
    QString moduleName;
    QString chAddress;
    Kind kind = Kind::Entered;
    int level = 0;
    QString levelName;
    QString raw; // the value as the channel sent it

    // ISO 8601 local time with milliseconds and the offset from UTC, so that the hour that
    // repeats when clocks go back still reads unambiguously.
    QString timeText() const;
    // The same time apart, for a table to scan: the local date "2026-12-18" and the local time
    // of day "03:12:09.135".
    QString dateText() const;
    QString clockText() const;
    // "entered", "left" or "acknowledged".
    static QString kindText(Kind kind);

    // Column names and fields: time, module, channel address, event, level, level name,
    // raw value.
    enum Column { Time, Module, Address, Event, Level, LevelName, Raw, ColumnCount };
    static QStringList csvHeader();
    QString field(int column) const;
    QStringList csvFields() const;
};

// So that queued connections and signal spies can carry it.
Q_DECLARE_METATYPE(AlarmEvent)
