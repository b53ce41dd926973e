#include "channel/ValueAge.h"

#include <algorithm>

void ValueAge::loggedIn(qint64 at)
{
    lastLogin = at;
}

void ValueAge::valueCame(qint64 at)
{
    hasValue = true;
    lastValue = at;
}

QString ValueAge::staleReason(qint64 at, bool isLoggedIn, int staleAfterMs) const
{
    if (!isLoggedIn)
        return QStringLiteral("disconnected");
    if (!hasValue || staleAfterMs <= 0 || at - lastValue <= staleAfterMs)
        return QString();
    return QStringLiteral("%1 s old").arg((at - lastValue) / 1000);
}

bool ValueAge::nudgeDue(qint64 at, int valueTimeoutMs)
{
    if (valueTimeoutMs <= 0)
        return false;
    // The window's timer may fire up to 5 % early; without this slack a timeout of one tick
    // would be met only every second tick.
    constexpr qint64 tickSlackMs = 60;
    const qint64 since = std::max({ lastLogin, hasValue ? lastValue : 0, lastNudge });
    if (at - since + tickSlackMs < valueTimeoutMs)
        return false;
    lastNudge = at;
    return true;
}
