#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Reads CSV as RFC 4180 defines it (quoted fields may hold commas, doubled quotes and line
// breaks; records end in CR LF), independently of the program's writer. A record that is
// not properly ended, or a quote where none may stand, makes the whole text unreadable:
// the result is then empty and `ok` false.
QList<QStringList> readCsv(const QByteArray &utf8, bool *ok);

// The same of a whole file; a file that cannot be read is unreadable CSV.
QList<QStringList> readCsvFile(const QString &path, bool *ok);
