#pragma once

#include "clock/Clock.h"

#include <QVector>

// A clock that moves only when told: advance() sets the time forward and fires, in the order
// they fall due and each at its own moment, every timer of this clock that falls due on the
// way. Tests build the monitor's parts on it and go through minutes in no time.
class ManualClock final : public Clock
{
    Q_OBJECT

public:
    // Starts at monotonic 0 and at this wall time.
    explicit ManualClock(const QDateTime &wallStart = QDateTime::currentDateTime(),
                         QObject *parent = nullptr);
    ~ManualClock() override;

    qint64 monotonicMs() const override { return nowMs; }
    qint64 wallMs() const override { return wallAtStart + nowMs; }

    // Moves the time forward by `ms`, firing the timers due meanwhile. Between two timers the
    // event loop gets a turn, so that what a timer set off (queued calls, sockets) happens
    // before the next one fires. At most `maxFirings` timers fire in one call.
    void advance(qint64 ms, int maxFirings = 100000);
    // The wall time jumps (the system clock was set), the monotonic count does not.
    void setWallTime(const QDateTime &wall);

    // How many of this clock's timers are running.
    int activeTimers() const { return timers.size(); }

protected:
    bool firesTimers() const override { return true; }
    void timerStarted(ClockTimer *timer) override;
    void timerStopped(ClockTimer *timer) override;

private:
    ClockTimer *nextDue(qint64 until) const;

    qint64 nowMs = 0;
    qint64 wallAtStart;
    QVector<ClockTimer *> timers;
};
