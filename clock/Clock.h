#pragma once

#include <QDateTime>
#include <QObject>

class ClockTimer;

// The monitor's time: a millisecond count that never goes back, for ages, waits and limits,
// and the wall time, for what is shown and written. Whatever measures an age or waits takes a
// Clock and runs its waits on ClockTimer, so that a test drives the time by hand
// (ManualClock::advance) instead of waiting for it.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Milliseconds on a clock that never goes back; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;
    // Milliseconds since the epoch, as the wall shows them.
    virtual qint64 wallMs() const = 0;
    QDateTime wallTime() const { return QDateTime::fromMSecsSinceEpoch(wallMs()); }

    // The process's real clock; it lives as long as the process.
    static Clock *system();

protected:
    friend class ClockTimer;
    // Whether this clock fires its timers itself (a test's clock) rather than through the
    // event loop's timers.
    virtual bool firesTimers() const { return false; }
    // A timer of a clock that fires its timers was started or stopped.
    virtual void timerStarted(ClockTimer *) { }
    virtual void timerStopped(ClockTimer *) { }
};
