#pragma once

#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 writes them, shared by every CSV file of the program (the
// trace and trend exports, the value log, the alarm journal) so that all read the same in any
// spreadsheet or CSV reader.
namespace Csv {

// A field as it stands in a line: quoted, with its quotes doubled, when it holds a comma,
// a quote, a carriage return or a line feed; otherwise unchanged.
QString field(const QString &text);

// The fields joined by commas, ending in CR LF.
QString line(const QStringList &fields);

// A moment as the files write it: ISO 8601 local time with milliseconds and the offset from
// UTC, so that the hour that repeats when clocks go back still reads unambiguously.
QString time(qint64 msSinceEpoch);

} // namespace Csv
