#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Counts that only grow, kept by the channel code itself: one plain increment per event, so
// that a value costs the metrics nothing more. A scrape reads them as they stand.
struct ChannelCounters
{
    quint64 valuesTotal = 0; // values taken
    quint64 levelAlertsTotal = 0; // level-alert events sent
    quint64 errorAnswersTotal = 0; // answers that carried an error instead of a value
};

// What one channel looks like at the moment of a scrape.
struct ChannelMetrics
{
    QString module; // the module's section name
    QString id;
    QString address; // driver "." channel
    bool hasValue = false; // false until the first value: no value, raw value or age is served
    double value = 0.0; // on the display scale, where full scale reads 10
    QString rawText; // the value as the channel sent it; served as the number the channel took
    int level = 0; // the level number, 0 when no level holds the value
    double ageSeconds = 0.0; // since the value came
    bool stale = false;
    bool unacknowledged = false; // an alarm no operator has acknowledged yet
    // False without a window: no one can acknowledge, and no unacknowledged alarm is served.
    bool acknowledgeable = true;
    // 0 Normal, 1 Unacknowledged, 2 Acknowledged, 3 Returned unacknowledged, 4 Shelved,
    // 5 Out of service.
    int alarmState = 0;
    int alarmPriority = 0; // of the level the alarm latched; 0 while none is latched
    ChannelCounters counters;
};

// What is true of the whole monitor.
struct ProcessMetrics
{
    bool connected = false; // logged in on the message server
    quint64 connectionLossesTotal = 0;
    QString version;
    // When the link was lost that has not been logged in on since, in milliseconds since the
    // epoch (the start, when it never logged in); 0 while logged in and before the first loss.
    qint64 disconnectedSinceMs = 0;
    bool alarmFlood = false; // more alarms raised lately than the flood's bound
    // New unacknowledged alarms raised since the start, by priority: [0] is priority 1.
    std::array<quint64, 4> alarmsRaisedTotal {};
};
