#include "ValueLogStretches.h"

#include <limits>

std::vector<ValueLogStretch> valueLogStretches(int fd, qint64 size, qint64 fromMs, qint64 toMs,
                                               const ValueLogReading &reading)
{
    std::vector<ValueLogStretch> found;
    ValueLogRecords records(fd, 0, size, reading);
    qint64 previousMs = std::numeric_limits<qint64>::min();
    bool runHasStretch = false; // found.back() is the current run's
    bool complete = false;
    while (records.next(&complete)) {
        qint64 ms = 0;
        if (!complete || !ValueLogText::toEpochMs(records.line().field(ValueLogLine::Time), &ms))
            continue;
        if (ms < previousMs)
            runHasStretch = false;
        previousMs = ms;
        if (ms < fromMs || ms > toMs)
            continue;
        if (!runHasStretch && found.size() < mostStretches)
            found.push_back({ records.recordBegin(), records.recordEnd() });
        found.back().end = records.recordEnd();
        runHasStretch = true;
    }
    return found;
}
