#pragma once

#include "history/ValueLogRecords.h"

#include <QtGlobal>

#include <vector>

// A part of the value log, in bytes: from the start of one record to the end of another.
struct ValueLogStretch
{
    qint64 begin = 0;
    qint64 end = 0;
};

// The log is written in the order its rows arrive, but a clock set back starts a new run of
// rows in time order, stamped earlier than the one before. Each run's rows of [fromMs, toMs]
// lie together, from its first row in that span to its last (and the lines without a time
// right after it, such as a torn last line); these are the parts returned,
// in file order, after one pass over the first `size` bytes of the open log. At most
// `mostStretches` are kept: a later run that holds rows of the span then widens the last one.
std::vector<ValueLogStretch> valueLogStretches(int fd, qint64 size, qint64 fromMs, qint64 toMs,
                                               const ValueLogReading &reading);

constexpr std::size_t mostStretches = 64;
