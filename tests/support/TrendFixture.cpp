/*
 * Computes a repeatable channel history from a formula instead of measuring one. fill() steps
 * through the time, takes each value from valueAt(), looks up its level in the table that
 * channel() builds, and writes values, gaps and alarm marks; the same end and step give the same
 * result.
 */
#include "TrendFixture.h"

#include "Levels.h"
#include "history/AlarmHistory.h"
#include "history/ChannelHistory.h"

#include <cmath>

namespace TrendFixture {

TrendChannel channel(const QString &unit)
{
    TrendChannel trend;
    trend.moduleName = QStringLiteral("Ramp");
    trend.fullScale = 1000.0;
    trend.unit = unit;
    AlertLevel low = steadyLevel(0.0, 2.0, QColor(160, 200, 255), 1);
    low.Name = QStringLiteral("Low");
    AlertLevel normal = steadyLevel(2.0, 6.0, QColor(180, 230, 180), 2);
    normal.Name = QStringLiteral("Normal");
    AlertLevel high = blinkingLevel(6.0, 8.5, QColor(255, 200, 120), QColor(255, 240, 160), 500);
    high.Level = 3;
    high.Name = QStringLiteral("High");
    AlertLevel alarm
        = blinkingLevel(8.5, 100.0, QColor(255, 110, 110), QColor(255, 205, 205), 1000);
    alarm.Level = 4;
    alarm.Name = QStringLiteral("Alarm");
    trend.levels.levels = { low, normal, high, alarm };
    return trend;
}

double valueAt(qint64 ms)
{
    const double hours = double(ms % (24 * hourMs)) / double(hourMs);
    // The sines add at most 4.42 to either side of 4.6, so values stay between 0.18 and 9.02 and
    // can reach all four levels. The last term is a ripple of about nine seconds.
    return 4.6 + 3.2 * std::sin(hours * 0.9) + 1.1 * std::sin(hours * 7.3)
        + 0.12 * std::sin(double(ms) * 0.0007);
}

void fill(ChannelHistory &history, qint64 endMs, qint64 stepMs, AlarmHistory *alarms)
{
    const TrendChannel trend = channel();
    // With an end at 18:00 the outage runs from 12:20 to 13:00 and the stale minute from 17:29 to
    // 17:30, each without its last instant.
    const qint64 outageEnd = endMs - outageEndsBeforeEnd;
    const qint64 staleEnd = endMs - staleEndsBeforeEnd;
    const AlertLevel *alarm = nullptr; // the blinking level the value stands in
    qint64 acknowledgeAt = 0; // 0: nothing to acknowledge
    for (qint64 ms = endMs - 12 * hourMs; ms <= endMs; ms += stepMs) {
        const bool outage = ms >= outageEnd - outageMs && ms < outageEnd;
        const bool stale = ms >= staleEnd - minuteMs && ms < staleEnd;
        if (outage || stale) {
            history.beginGap(ms, outage ? GapReason::NotLoggedIn : GapReason::Stale);
            continue;
        }
        const double value = valueAt(ms);
        const AlertLevel *level = trend.levels.find(value);
        history.append(ms, std::round(trend.raw(value)), value, level ? level->Level : 0);
        if (!alarms)
            continue;
        const AlertLevel *now = level && level->Brink ? level : nullptr;
        // Levels are compared by address within trend's table. A move from High to Alarm marks
        // High as left before Alarm as entered, both at the same time.
        if (alarm && alarm != now)
            alarms->append({ ms, AlarmMark::Kind::Left, alarm->Name });
        if (now && now != alarm) {
            alarms->append({ ms, AlarmMark::Kind::Entered, now->Name });
            // Each entry restarts the delay, so a level left within 90 seconds is not
            // acknowledged.
            acknowledgeAt = ms + acknowledgedAfter;
        }
        alarm = now;
        if (alarm && acknowledgeAt && ms >= acknowledgeAt) {
            alarms->append({ ms, AlarmMark::Kind::Acknowledged, alarm->Name });
            acknowledgeAt = 0;
        }
    }
}

} // namespace TrendFixture
