#pragma once

#include "channel/AlarmEvent.h"

#include <QList>
#include <QString>

// The rows of a journal file read back at a start, so that the journal on screen goes on
// where the last run left it.
namespace JournalReadBack {

// The last `maxRows` rows of the file, oldest first (RFC 4180, quoted line breaks included);
// rows that do not read as journal rows are passed over. Memory stays bounded by maxRows,
// whatever the file's length.
QList<AlarmEvent> lastRows(const QString &path, int maxRows);
// The fields of one record, or an empty list when it is not one (an unmatched quote).
QStringList fieldsOf(const QString &record);

} // namespace JournalReadBack
