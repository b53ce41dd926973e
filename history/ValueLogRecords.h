#pragma once

#include "history/ValueLogLine.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// How the value log is read: in pieces of `chunkBytes` through read(), never mapped, so that
// a log that is cut shorter meanwhile (rotation by truncation) only ends the reading early,
// and memory stays at one buffer however long the log is.
struct ValueLogReading
{
    qint64 chunkBytes = 64 * 1024;
    // A record (a line, or several when a quoted field holds line breaks) longer than this is
    // damaged; the next one is searched from the next line.
    qint64 longestRecord = 16 * 1024;
    // Called after each read from the file; lets a test change the file while it is read.
    std::function<void()> afterRead;
};

// The records of the value log between two offsets of an open file, one after the other,
// each parsed exactly as if the whole file were in memory, as long as it is no longer than
// `longestRecord`. A read that fails or finds the file ended ends the records.
class ValueLogRecords
{
public:
    ValueLogRecords(int fd, qint64 from, qint64 to, const ValueLogReading &reading);

    // Reads the next record into line(); false when there is none. `complete` as
    // ValueLogLine::read gives it.
    bool next(bool *complete);
    // As next(), but only the record's time is read, faster for a line without quotes: false
    // in `timed` when it is no complete record with a time. line() is then not filled.
    bool nextTime(bool *timed, qint64 *ms);

    const ValueLogLine &line() const { return record; }
    // Where the record just read begins and where the next one begins, in the file.
    qint64 recordBegin() const { return begin; }
    qint64 recordEnd() const { return bufferAt + qint64(pos); }

private:
    // Moves what is left to the front and reads until the buffer is full or the range ends.
    void refill();
    void skipOverlongLine();
    // Moves past a hole of a sparse file at the end of the buffer, which skipOverlongLine()
    // has used up.
    void skipHole();
    // Begins the next record: false when there is none; true in `overlong` when it is too
    // long to be read, and has been skipped.
    bool start(bool *overlong);
    void readRecord(bool *complete);

    const int fd;
    const qint64 to;
    const std::size_t longest; // reading.longestRecord, at least 1
    const std::function<void()> &afterRead;
    std::vector<char> buffer;
    qint64 bufferAt; // the file offset of buffer[0]
    std::size_t pos = 0; // the next record's start in the buffer
    std::size_t filled = 0;
    bool ended = false; // nothing more comes from the file
    qint64 begin = 0;
    ValueLogLine record;
};
