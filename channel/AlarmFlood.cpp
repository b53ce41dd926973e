/*
 * Counts the alarms raised within a sliding window on the monotonic clock, and tells a flood's
 * beginning at the raise that passes the bound and its end once the count has stayed low for a
 * whole window.
 */
#include "channel/AlarmFlood.h"

#include "clock/Clock.h"

AlarmFlood::AlarmFlood(const Clock *timeSource, int floodBound, int minutes)
    : clock(timeSource)
    , bound(floodBound)
    , windowMinutes(minutes)
    , windowMs(qint64(minutes) * 60'000)
{
}

AlarmFlood::Change AlarmFlood::raised()
{
    entries.push_back(clock->monotonicMs());
    forgetOld();
    if (recent() <= bound)
        return review();
    if (flood)
        return Change::None;
    flood = true;
    return Change::Began;
}

AlarmFlood::Change AlarmFlood::review()
{
    if (!flood)
        return Change::None;
    const qint64 now = clock->monotonicMs();
    // recent() has to come first: it drops old entries and may move calmSince on before the second
    // test reads it.
    if (recent() > bound || now - calmSince < windowMs)
        return Change::None;
    flood = false;
    calmSince = -1;
    return Change::Ended;
}

int AlarmFlood::recent() const
{
    forgetOld();
    return int(entries.size());
}

QString AlarmFlood::text() const
{
    if (!flood)
        return QString();
    return QStringLiteral("alarm flood: %1 in %2 min").arg(recent()).arg(windowMinutes);
}

void AlarmFlood::forgetOld() const
{
    const qint64 now = clock->monotonicMs();
    // An alarm exactly one window old no longer counts. With a bound of 10 in 10 minutes, if the
    // oldest of 11 came at minute 3, the calm starts at minute 13 and the flood can end from
    // minute 23.
    while (!entries.empty() && now - entries.front() >= windowMs) {
        // The count fell to the bound at the moment this alarm left the window.
        if (flood && int(entries.size()) == bound + 1)
            calmSince = entries.front() + windowMs;
        entries.pop_front();
    }
}
