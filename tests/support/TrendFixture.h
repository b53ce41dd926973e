#pragma once

#include "trend/TrendChannel.h"

class AlarmHistory;
class ChannelHistory;

// A channel of full scale 1000 counts with the demo's four levels, and a history of it: 12 h
// at one value a second wandering through the bands, with an outage of 40 minutes that
// ends five hours before the end, and a stale minute half an hour before it; and its alarms,
// each entry into a blinking level acknowledged a while later if it still stands then.
namespace TrendFixture {

constexpr qint64 secondMs = 1000;
constexpr qint64 minuteMs = 60 * secondMs;
constexpr qint64 hourMs = 60 * minuteMs;
constexpr qint64 outageMs = 40 * minuteMs;
constexpr qint64 outageEndsBeforeEnd = 5 * hourMs;
constexpr qint64 staleEndsBeforeEnd = 30 * minuteMs;
constexpr qint64 acknowledgedAfter = 90 * secondMs;

TrendChannel channel(const QString &unit = QStringLiteral("counts"));

// The display value of the fixture's channel at a time.
double valueAt(qint64 ms);

// Values every `stepMs` for the 12 h before endMs, with the outage and the stale minute, and
// their alarms into `alarms` when there is one.
void fill(ChannelHistory &history, qint64 endMs, qint64 stepMs = secondMs,
          AlarmHistory *alarms = nullptr);

} // namespace TrendFixture
