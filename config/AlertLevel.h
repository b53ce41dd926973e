#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class QSettings;

// One configured alert level: a band [RangeLow, RangeHigh) of normalised values (full scale
// reads 10), its colours, its blinking and its two rules for sending level alerts.
struct AlertLevel
{
    static constexpr int initialCycle = 1000;

    qint32 Level = 0;
    QString Name;
    bool Brink = false;
    qint32 Cycle = initialCycle;
    double RangeHigh = 0.0;
    double RangeLow = 0.0;
    QColor Color;
    QColor Color2;
    bool EventWCycle = false;
    bool EventOnActivated = false;
    // The WAV file that sounds while an alarm in this level is unacknowledged; empty: none.
    QString Sound;
    // 1 (urgent) to 4 (low); 0: none given.
    qint32 Priority = 0;
    // The alarm filters, 0 by default: values stay in the level this long before its alarm
    // enters, and out of it this long, and a Deadband beyond its range, before it returns.
    qint32 OnDelay = 0;
    qint32 OffDelay = 0;
    double Deadband = 0.0;

    static constexpr int defaultPriority = 3;
    static constexpr int lowestPriority = 4;

    bool contains(double x) const { return RangeLow <= x && x < RangeHigh; }
    // A level that blinks, or that has a priority, is an alarm.
    bool isAlarm() const { return Brink || Priority > 0; }
    int alarmPriority() const { return Priority > 0 ? Priority : defaultPriority; }
    // Whether x lies a Deadband or more outside the range.
    bool clearlyOutside(double x) const
    {
        return x < RangeLow - Deadband || x >= RangeHigh + Deadband;
    }

    // A timer with a period of 0 or less would fire on every pass of the event loop (and,
    // with EventWCycle, flood the server with alerts), so such a level blinks at the
    // initial period instead.
    int blinkInterval() const { return Cycle > 0 ? Cycle : initialCycle; }
};

// The levels in the order of "Levels/LevelNames": the first level that holds a value wins.
struct AlertLevelTable
{
    QVector<AlertLevel> levels;

    // The first level that holds the normalised value x, or null when none does. Unlike the
    // display's lookup it touches no blink state, so anyone may ask.
    const AlertLevel *find(double x) const;
};

AlertLevel readAlertLevel(const QSettings &settings, const QString &name);
AlertLevelTable readAlertLevelTable(const QSettings &settings);
