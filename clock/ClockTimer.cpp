/*
 * Gives one timer interface two engines. With a clock that fires its own timers, start() and
 * stop() report to that clock, which calls fire(); with the others the member QTimer does the
 * waiting. Both ways end in timeout(), emitted after active and dueMs are up to date, so that a
 * slot may start or stop the timer again.
 */
#include "clock/ClockTimer.h"

#include "clock/Clock.h"

ClockTimer::ClockTimer(Clock *timeSource, QObject *parent)
    : QObject(parent)
    , clock(timeSource)
{
    connect(&timer, &QTimer::timeout, this, [this] {
        if (once)
            active = false;
        else
            dueMs = clock->monotonicMs() + intervalMs;
        emit timeout();
    });
}

ClockTimer::~ClockTimer()
{
    // A clock that fires its timers keeps pointers to the running ones, so this one has to leave
    // its list before it goes.
    stop();
}

void ClockTimer::start(int ms)
{
    intervalMs = ms;
    start();
}

void ClockTimer::start()
{
    active = true;
    dueMs = clock->monotonicMs() + intervalMs;
    if (clock->firesTimers()) {
        clock->timerStarted(this);
        return;
    }
    timer.setSingleShot(once);
    timer.start(intervalMs);
}

void ClockTimer::stop()
{
    if (!active)
        return;
    active = false;
    if (clock->firesTimers())
        clock->timerStopped(this);
    else
        timer.stop();
}

bool ClockTimer::isActive() const
{
    return active;
}

int ClockTimer::remainingTime() const
{
    if (!active)
        return -1;
    return static_cast<int>(qMax<qint64>(0, dueMs - clock->monotonicMs()));
}

void ClockTimer::fire()
{
    // A repeating timer counts on from its last due time: with an interval of 100, started at 0,
    // it is due at 100, 200 and 300.
    if (once) {
        active = false;
        clock->timerStopped(this);
    } else {
        // A repeating timer of no interval fires once per step of the test's clock.
        dueMs += qMax(intervalMs, 1);
    }
    emit timeout();
}
