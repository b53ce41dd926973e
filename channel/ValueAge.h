#pragma once

#include <QString>

#include <algorithm>

// When a channel's value came and when its connection was last logged in, in milliseconds on
// the monotonic count of the session's Clock: what the session's one timer needs to tell a
// stale value, and when a parent module should ask its driver again.
class ValueAge
{
public:
    void loggedIn(qint64 at);
    void valueCame(qint64 at);

    // Why the value shown is not current: "disconnected" while not logged in, its age once it
    // is older than staleAfterMs (0: never); empty while it is current or there is none.
    QString staleReason(qint64 at, bool isLoggedIn, int staleAfterMs) const;
    // Whether valueTimeoutMs (0: never) have passed without a value since the login, the last
    // value or the last nudge; if so, the nudge is counted as made at `at`.
    bool nudgeDue(qint64 at, int valueTimeoutMs);
    // The last news of the channel: its last value, or the login when none came since.
    qint64 lastNews() const { return std::max(lastLogin, hasValue ? lastValue : 0); }

private:
    bool hasValue = false;
    qint64 lastValue = 0;
    qint64 lastLogin = 0;
    qint64 lastNudge = 0;
};
