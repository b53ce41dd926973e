/*
 * Schedules new connection attempts from the client's link states. A loss starts the retry timer,
 * whose timeout calls ReConnect; the states that follow come back through linkChanged and start or
 * stop the login and steady timers. The wait and the attempt count carry over from one attempt to
 * the next until startOver resets both, on a value or when the steady timer runs out.
 */
#include "session/ConnectionSupervisor.h"

#include <algorithm>

ConnectionSupervisor::ConnectionSupervisor(Kovra *kovra, int intervalMs, Clock *clock,
                                           QObject *parent)
    : ConnectionSupervisor(kovra, Timing { intervalMs }, clock, parent)
{
}

ConnectionSupervisor::ConnectionSupervisor(Kovra *kovra, const Timing &timing, Clock *clock,
                                           QObject *parent)
    : QObject(parent)
    , kovra(kovra)
    , timing(timing)
    , clock(clock)
    , waitMs(timing.intervalMs)
    , retryTimer(clock)
    , loginTimer(clock)
    , steadyTimer(clock)
{
    retryTimer.setSingleShot(true);
    loginTimer.setSingleShot(true);
    loginTimer.setInterval(timing.loginLimitMs);
    steadyTimer.setSingleShot(true);
    steadyTimer.setInterval(timing.steadyMs);
    connect(&retryTimer, &ClockTimer::timeout, this, &ConnectionSupervisor::retry);
    connect(&loginTimer, &ClockTimer::timeout, this, &ConnectionSupervisor::loginTooSlow);
    connect(&steadyTimer, &ClockTimer::timeout, this, &ConnectionSupervisor::startOver);
    connect(kovra, &Kovra::LinkStateChanged, this, &ConnectionSupervisor::linkChanged);
    // The first attempt may have failed before the supervisor was there to see it.
    if (kovra->linkState() == Kovra::LinkState::Lost)
        linkChanged(Kovra::LinkState::Lost);
}

void ConnectionSupervisor::valueArrived()
{
    if (kovra->linkState() == Kovra::LinkState::LoggedIn)
        startOver();
}

void ConnectionSupervisor::linkChanged(Kovra::LinkState state)
{
    switch (state) {
    case Kovra::LinkState::Connecting:
        // Runs on through the states between connecting and login, so the limit covers the whole
        // attempt and not each stage.
        loginTimer.start();
        break;
    case Kovra::LinkState::LoggedIn:
        loginTimer.stop();
        steadyTimer.start();
        break;
    case Kovra::LinkState::Lost:
        loginTimer.stop();
        steadyTimer.stop();
        // Started from a timer, never from inside the client's own signals: ReConnect replaces
        // the socket that may be emitting this very signal.
        nextAttempt = clock->wallTime().addMSecs(waitMs);
        retryTimer.start(waitMs);
        // Sets the wait for the loss after this one: with an interval of 5000 and the default cap
        // the waits are 5, 10, 20, 40, 60 and 60 s. The outer max keeps an interval above the cap,
        // such as 90000, from shrinking to 60000.
        waitMs = int(std::max<qint64>(timing.intervalMs,
                                      std::min<qint64>(2LL * waitMs, timing.longestWaitMs)));
        break;
    default:
        break;
    }
}

void ConnectionSupervisor::startOver()
{
    steadyTimer.stop();
    attempts = 0;
    waitMs = timing.intervalMs;
}

void ConnectionSupervisor::retryNow()
{
    // Without the stop, the pending timer would start a second attempt. waitMs stays as it is, so
    // the next loss still waits the grown time.
    retryTimer.stop();
    retry();
}

void ConnectionSupervisor::retry()
{
    ++attempts;
    kovra->ReConnect();
}

void ConnectionSupervisor::loginTooSlow()
{
    kovra->Abort(kovra->linkState() == Kovra::LinkState::Connecting
                     ? QStringLiteral("timed out connecting")
                     : QStringLiteral("timed out waiting for the server to log in"));
}
