#include "clock/ManualClock.h"

#include "clock/ClockTimer.h"

#include <QCoreApplication>

ManualClock::ManualClock(const QDateTime &wallStart, QObject *parent)
    : Clock(parent)
    , wallAtStart(wallStart.toMSecsSinceEpoch())
{
}

ManualClock::~ManualClock()
{
    // Timers that outlive their clock no longer fire; they must not report back to it.
    const QVector<ClockTimer *> running = timers;
    for (ClockTimer *timer : running)
        timer->stop();
}

void ManualClock::advance(qint64 ms, int maxFirings)
{
    const qint64 until = nowMs + qMax<qint64>(0, ms);
    for (int fired = 0; fired < maxFirings; ++fired) {
        ClockTimer *timer = nextDue(until);
        if (!timer)
            break;
        nowMs = qMax(nowMs, timer->dueAt());
        timer->fire();
        QCoreApplication::processEvents();
    }
    nowMs = until;
}

void ManualClock::setWallTime(const QDateTime &wall)
{
    wallAtStart = wall.toMSecsSinceEpoch() - nowMs;
}

void ManualClock::timerStarted(ClockTimer *timer)
{
    if (!timers.contains(timer))
        timers.append(timer);
}

void ManualClock::timerStopped(ClockTimer *timer)
{
    timers.removeOne(timer);
}

// The earliest timer due by `until`; of two due at once, the one started first.
ClockTimer *ManualClock::nextDue(qint64 until) const
{
    ClockTimer *earliest = nullptr;
    for (ClockTimer *timer : timers) {
        if (timer->dueAt() <= until && (!earliest || timer->dueAt() < earliest->dueAt()))
            earliest = timer;
    }
    return earliest;
}
