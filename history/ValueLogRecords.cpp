#include "history/ValueLogRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

ValueLogRecords::ValueLogRecords(int fd, qint64 from, qint64 to, const ValueLogReading &reading)
    : fd(fd)
    , to(to)
    , longest(std::size_t(std::max<qint64>(1, reading.longestRecord)))
    , afterRead(reading.afterRead)
    , buffer(longest + std::size_t(std::max<qint64>(1, reading.chunkBytes)))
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
        if (afterRead)
            afterRead();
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
        skipHole();
        refill();
    }
}

void ValueLogRecords::skipHole()
{
    // A hole holds no line feed: the line goes on to the next data, or to the end of the
    // file. Where the file system cannot tell, the hole is read like any other bytes.
    const qint64 at = bufferAt + qint64(filled);
    const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
        ended = true;
    } else if (data > at) {
        bufferAt = std::min(qint64(data), to);
        filled = pos = 0;
    }
}

bool ValueLogRecords::start(bool *overlong)
{
    if (!ended && filled - pos <= longest)
        refill();
    if (pos == filled)
        return false;
    begin = recordEnd();
    // Only a record that ends within `longestRecord` bytes is parsed, so that what it reads
    // as does not depend on how the file came in.
    *overlong = filled - pos > longest && !std::memchr(buffer.data() + pos, '\n', longest);
    if (*overlong)
        skipOverlongLine();
    return true;
}

bool ValueLogRecords::next(bool *complete)
{
    bool overlong = false;
    if (!start(&overlong))
        return false;
    *complete = false;
    if (!overlong)
        readRecord(complete);
    return true;
}

void ValueLogRecords::readRecord(bool *complete)
{
    const char *from = buffer.data() + pos;
    const std::size_t window = std::min(filled - pos, longest);
    const char *after = record.read(from, from + window, complete);
    pos += std::size_t(after - from);
}

bool ValueLogRecords::nextTime(bool *timed, qint64 *ms)
{
    bool overlong = false;
    if (!start(&overlong))
        return false;
    *timed = false;
    if (overlong)
        return true;
    const char *from = buffer.data() + pos;
    const std::size_t window = std::min(filled - pos, longest);
    const auto *lineFeed = static_cast<const char *>(std::memchr(from, '\n', window));
    // A line without quotes and without a carriage return but at its end is split at its
    // commas alone; anything else is read as a record.
    const char *fieldsEnd
        = lineFeed && lineFeed > from && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
    if (!lineFeed || std::memchr(from, '"', std::size_t(fieldsEnd - from))
        || std::memchr(from, '\r', std::size_t(fieldsEnd - from))) {
        bool complete = false;
        readRecord(&complete);
        *timed = complete && ValueLogText::toEpochMs(record.field(ValueLogLine::Time), ms);
        return true;
    }
    const auto *comma
        = static_cast<const char *>(std::memchr(from, ',', std::size_t(fieldsEnd - from)));
    *timed = comma && std::count(comma, fieldsEnd, ',') == ValueLogLine::ColumnCount - 1
        && ValueLogText::toEpochMs(std::string_view(from, std::size_t(comma - from)), ms);
    pos += std::size_t(lineFeed + 1 - from);
    return true;
}
