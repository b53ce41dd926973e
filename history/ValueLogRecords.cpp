#include "ValueLogRecords.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

ValueLogRecords::ValueLogRecords(int fd, qint64 from, qint64 to, const ValueLogReading &reading)
    : fd(fd)
    , to(to)
    , reading(reading)
    , buffer(std::size_t(reading.longestRecord + reading.chunkBytes))
    , bufferAt(from)
{
}

void ValueLogRecords::refill()
{
    std::memmove(buffer.data(), buffer.data() + pos, filled - pos);
    bufferAt += qint64(pos);
    filled -= pos;
    pos = 0;
    while (!ended && filled < buffer.size()) {
        const qint64 at = bufferAt + qint64(filled);
        const std::size_t wanted = std::size_t(std::min(qint64(buffer.size() - filled), to - at));
        if (wanted == 0) {
            ended = true;
            break;
        }
        const ssize_t got = ::pread(fd, buffer.data() + filled, wanted, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (reading.afterRead)
            reading.afterRead();
        if (got <= 0) {
            ended = true;
            break;
        }
        filled += std::size_t(got);
    }
}

void ValueLogRecords::skipOverlongLine()
{
    for (;;) {
        const char *from = buffer.data() + pos;
        const auto *lineFeed = static_cast<const char *>(std::memchr(from, '\n', filled - pos));
        if (lineFeed) {
            pos = std::size_t(lineFeed + 1 - buffer.data());
            return;
        }
        pos = filled;
        if (ended)
            return;
        refill();
    }
}

bool ValueLogRecords::next(bool *complete)
{
    const auto longest = std::size_t(reading.longestRecord);
    if (!ended && filled - pos <= longest)
        refill();
    if (pos == filled)
        return false;
    begin = recordEnd();
    const char *from = buffer.data() + pos;
    const std::size_t window = std::min(filled - pos, longest);
    // Only a record that ends within `longest` bytes is parsed, so that what it reads as
    // does not depend on how the file came in.
    if (filled - pos > longest && !std::memchr(from, '\n', longest)) {
        skipOverlongLine();
        *complete = false;
        return true;
    }
    const char *after = record.read(from, from + window, complete);
    pos += std::size_t(after - from);
    return true;
}
