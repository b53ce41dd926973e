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

    bool contains(double x) const { return RangeLow <= x && x < RangeHigh; }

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
