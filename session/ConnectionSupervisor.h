#pragma once

#include "client/Kovra.h"
#include "clock/Clock.h"
#include "clock/ClockTimer.h"

#include <QDateTime>
#include <QObject>

// Brings a lost connection back: after each loss or failed attempt it waits, then calls
// ReConnect. The wait starts at the interval and doubles after each attempt, up to a minute.
// It starts over only after a good connection: one that brought a value (valueArrived) or
// stayed logged in for the steady time. A server that takes the key and drops the connection
// at once is therefore asked no more often than one that refuses it. An attempt that is not
// logged in within the login limit is dropped and counts as failed.
class ConnectionSupervisor : public QObject
{
    Q_OBJECT

public:
    // Every time the supervisor goes by, in milliseconds; tests make them short.
    struct Timing
    {
        int intervalMs; // the first wait
        int longestWaitMs = 60000;
        int loginLimitMs = 10000;
        int steadyMs = 10000; // logged in this long, a connection is a good one
    };

    ConnectionSupervisor(Kovra *kovra, int intervalMs, Clock *clock = Clock::system(),
                         QObject *parent = nullptr);
    ConnectionSupervisor(Kovra *kovra, const Timing &timing, Clock *clock = Clock::system(),
                         QObject *parent = nullptr);

    bool retryPending() const { return retryTimer.isActive(); }
    // When the next attempt starts, and its number since the last good connection.
    QDateTime nextAttemptAt() const { return nextAttempt; }
    int nextAttemptNumber() const { return attempts + 1; }

public slots:
    // A value came on the connection: it is a good one, and the wait starts over.
    void valueArrived();
    // The operator asks for a new connection: the next attempt starts now.
    void retryNow();

private:
    void linkChanged(Kovra::LinkState state);
    void retry();
    void loginTooSlow();
    void startOver();

    Kovra *kovra;
    const Timing timing;
    Clock *const clock;
    int waitMs;
    int attempts = 0;
    QDateTime nextAttempt;
    ClockTimer retryTimer;
    ClockTimer loginTimer;
    ClockTimer steadyTimer;
};
