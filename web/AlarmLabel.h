#pragma once

#include "channel/ChannelAlarm.h"

#include <QString>

// A channel alarm's label, kept while the entry it names is the alarm's: the label spells the
// entry's local time, and every look-up of a local time reads the system's time zone file.
class AlarmLabel
{
public:
    const QString &of(const ChannelAlarm &alarm)
    {
        if (alarm.latchedLevel() != level || alarm.enteredMs() != enteredMs) {
            level = alarm.latchedLevel();
            enteredMs = alarm.enteredMs();
            text = alarm.label();
        }
        return text;
    }

private:
    const AlertLevel *level = nullptr;
    qint64 enteredMs = 0;
    QString text;
};
