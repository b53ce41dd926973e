#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

// Why a channel has no values for a while. Each begins a gap, which the next value ends.
enum class GapReason : quint8 {
    NotLoggedIn, // the connection was not logged in
    Stale, // no value came for longer than "Stale After"
    ErrorAnswer, // the channel answered with an error
    NoNumber, // the value was not a finite number on the display scale
    NotRunning, // the monitor was not running (between the value log's end and this start)
};

// A few words for the reason, as exports write it.
QString gapReasonText(GapReason reason);

struct HistoryGap
{
    static constexpr qint64 open = std::numeric_limits<qint64>::max();

    qint64 beginMs = 0;
    qint64 endMs = open; // the arrival of the next value; open while there is none yet
    GapReason reason = GapReason::NotLoggedIn;

    bool isOpen() const { return endMs == open; }
};

// One row of what a history keeps: a value as it came (count 1, first and last the same), or
// the summary of the values of one 10 s slot beyond the last hour. Display values are on the
// display scale, where full scale reads 10.
struct HistoryRow
{
    qint64 firstMs = 0; // arrival of the first value in the row
    qint64 lastMs = 0; // arrival of the last value in the row
    double lastRaw = 0.0; // the last value as the channel sent it
    float min = 0.0f;
    float max = 0.0f;
    float last = 0.0f;
    qint32 level = 0; // of the last value
    quint32 count = 1;
    bool summary = false;
    bool gapAfter = false; // a gap began after the value (after one of a summary's values)
};

// What a trace draws at one place: a value, or the lowest, highest and last of the values
// that fall into one pixel column. `breakAfter`: a gap lies between this and the next point,
// so no line joins them.
struct TracePoint
{
    qint64 atMs = 0; // where it is drawn: a value's time, a summary's middle, a column's middle
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    float min = 0.0f;
    float max = 0.0f;
    float last = 0.0f;
    bool breakAfter = false;
};
