#pragma once

#include <QString>

#include <deque>

class Clock;

// Whether the alarms raised across every channel come as a flood: more than `bound` of them
// within `window`. A flood ends once the count within the window has stayed at or below the
// bound for a whole window, so that a flood that ebbs and swells is told as one.
class AlarmFlood
{
public:
    enum class Change { None, Began, Ended };

    AlarmFlood(const Clock *clock, int bound, int windowMinutes);

    // An alarm was raised now.
    Change raised();
    // Time has passed: the end of a flood comes with it.
    Change review();

    bool flooding() const { return flood; }
    // The alarms raised within the last window.
    int recent() const;
    // "alarm flood: 23 in 10 min" during a flood; empty otherwise.
    QString text() const;

private:
    void forgetOld() const;

    const Clock *clock;
    const int bound;
    const int windowMinutes;
    const qint64 windowMs;
    mutable std::deque<qint64> entries; // monotonic, within the last window
    bool flood = false;
    // Since when the count has been at or below the bound during a flood.
    mutable qint64 calmSince = 0;
};
