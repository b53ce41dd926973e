#include "history/ValueLogStretches.h"

#include <limits>

std::vector<ValueLogStretch> valueLogStretches(int fd, qint64 size, qint64 fromMs, qint64 toMs,
                                               const ValueLogReading &reading)
{
    std::vector<ValueLogStretch> found;
    ValueLogRecords records(fd, 0, size, reading);
    qint64 previousMs = std::numeric_limits<qint64>::min();
    bool runHasStretch = false; // found.back() is the current run's
    bool inSpan = false; // the last row with a time was one of the span
    bool timed = false;
    qint64 ms = 0;
    while (records.nextTime(&timed, &ms)) {
        if (!timed) {
            // Damaged lines right after a row of the span are read with it (and counted).
            if (runHasStretch && inSpan)
                found.back().end = records.recordEnd();
            continue;
        }
        if (ms < previousMs)
            runHasStretch = false;
        previousMs = ms;
        inSpan = ms >= fromMs && ms <= toMs;
        if (!inSpan)
            continue;
        if (!runHasStretch && found.size() < mostStretches)
            found.push_back({ records.recordBegin(), records.recordEnd() });
        found.back().end = records.recordEnd();
        runHasStretch = true;
    }
    return found;
}
