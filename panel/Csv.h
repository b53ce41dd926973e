#pragma once

#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 writes them, shared by the trace export and the value
// log so that both files read the same in any spreadsheet or CSV reader.
namespace Csv {

// A field as it stands in a line: quoted, with its quotes doubled, when it holds a comma,
// a quote, a carriage return or a line feed; otherwise unchanged.
QString field(const QString &text);

// The fields joined by commas, ending in CR LF.
QString line(const QStringList &fields);

} // namespace Csv
