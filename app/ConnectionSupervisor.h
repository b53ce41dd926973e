#pragma once

#include "Kovra.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

// Brings a lost connection back: after each loss or failed attempt it waits, then calls
// ReConnect. The wait starts at the interval and doubles after each attempt that does not
// log in, up to a minute; a logged-in connection starts it over. An attempt that is not
// logged in within the login limit is dropped and counts as failed.
class ConnectionSupervisor : public QObject
{
    Q_OBJECT

public:
    static constexpr int longestWaitMs = 60000;
    static constexpr int defaultLoginLimitMs = 10000;

    ConnectionSupervisor(Kovra *kovra, int intervalMs, QObject *parent = nullptr,
                         int loginLimitMs = defaultLoginLimitMs);

    bool retryPending() const { return retryTimer.isActive(); }
    // When the next attempt starts, and its number since the last logged-in connection.
    QDateTime nextAttemptAt() const { return nextAttempt; }
    int nextAttemptNumber() const { return attempts + 1; }

private:
    void linkChanged(Kovra::LinkState state);
    void retry();
    void loginTooSlow();

    Kovra *kovra;
    const int intervalMs;
    int waitMs;
    int attempts = 0;
    QDateTime nextAttempt;
    QTimer retryTimer;
    QTimer loginTimer;
};
