#pragma once

#include "history/ValueLogRecords.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QPair>
#include <QString>

class ChannelHistory;

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

// A channel as the value log names it: the module's name and the channel's address
// (driver "." channel).
using ChannelKey = QPair<QString, QString>;
using HistoryMap = QHash<ChannelKey, ChannelHistory *>;

struct SeedReport
{
    qint64 taken = 0; // rows appended to a history
    qint64 skipped = 0; // damaged or foreign lines
    QString failure; // why the log could not be read at all; empty when it could
};

// Fills each history from the rows of the value log ("Value Log") of its module and channel
// address that arrived in the `hours` before `nowMs`, oldest first, and then begins a gap in
// each history that got a row (the monitor was not running since the log's last row). Call it
// before the first value is appended.
//
// The log is read in bounded pieces (ValueLogReading), never mapped, so a log cut shorter
// meanwhile only ends the loading early, and memory stays bounded for any size. Rows are not
// taken to be in time order, since a clock set back writes earlier times after later ones:
// one pass finds the runs of rows in time order and where each holds rows of the span
// (ValueLogStretches), a second reads only those parts and merges them by time. Headers (the
// log has one after each rotation) and rows of other channels are passed over; damaged or
// foreign lines among the rows read are skipped and counted, with one warning for all of them
// (category pelun.history). A log that does not exist yet fills nothing, silently; one that is
// no regular file (a pipe, a device) is not read, and a warning says so. Opening never waits.
SeedReport seedFromValueLog(const QString &path, int hours, const HistoryMap &histories,
                            qint64 nowMs = QDateTime::currentMSecsSinceEpoch(),
                            const ValueLogReading &reading = {});
