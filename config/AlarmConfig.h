#pragma once

class QSettings;

// The alarms' bounds from [General]: the longest shelving, and how many alarms raised within
// how many minutes make a flood.
struct AlarmConfig
{
    int maxShelveHours = 8;
    int floodAlarms = 10;
    int floodMinutes = 10;
};

// A number that does not convert, or lies below 1, counts as the default.
AlarmConfig readAlarmConfig(const QSettings &settings);
