#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One happening of a channel's alarm (its level was entered, changed or left, an operator
// acknowledged, shelved or took it out of service), of the alarms together (a flood), or of
// the monitor itself (started, stopped, its connection lost or restored, the sounds
// silenced: rows with an empty module). The journal keeps these, and its file and its export
// write them.
struct AlarmEvent
{
    Q_GADGET

public:
    enum class Kind {
        Entered,
        Left,
        Acknowledged,
        Changed,
        Shelved,
        Unshelved,
        OutOfService,
        ReturnedToService,
        FloodBegan,
        FloodEnded,
        MonitorStarted,
        MonitorStopped,
        ConnectionLost,
        ConnectionRestored,
        Silenced,
    };
    Q_ENUM(Kind)

    qint64 timeMs = 0; // when it happened, milliseconds since the epoch
    QString moduleName;
    QString chAddress;
    Kind kind = Kind::Entered;
    int level = 0;
    QString levelName;
    QString raw; // the value as the channel sent it
    int priority = 0; // of the alarm's latched level; 0: none
    QString operatorName; // who acknowledged, shelved or changed the service, from where, why
    QString host;
    QString comment;

    // ISO 8601 local time with milliseconds and the offset from UTC, so that the hour that
    // repeats when clocks go back still reads unambiguously.
    QString timeText() const;
    // The same time apart, for a table to scan: the local date "2026-12-18" and the local time
    // of day "03:12:09.135".
    QString dateText() const;
    QString clockText() const;
    // "entered", "left", "acknowledged", "changed", "shelved", ..., "silenced".
    static QString kindText(Kind kind);
    // The kind that a text of kindText names; false when none does.
    static bool kindOf(const QString &text, Kind *kind);
    // A row of the monitor's or of the alarms together, with no channel of its own.
    bool aboutChannel() const;

    // Column names and fields: time, module, channel address, event, level, level name,
    // raw value, then priority, operator, host, comment. The comment of the alarm raised while
    // no other stood reads "first out"; that of a flood's beginning, the flood's size.
    enum Column {
        Time,
        Module,
        Address,
        Event,
        Level,
        LevelName,
        Raw,
        Priority,
        Operator,
        Host,
        Comment,
        ColumnCount
    };
    static QStringList csvHeader();
    QString field(int column) const;
    QStringList csvFields() const;
};

// So that queued connections and signal spies can carry it.
Q_DECLARE_METATYPE(AlarmEvent)
