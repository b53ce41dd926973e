#pragma once

#include "files/WholeLineFile.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// An opt-in CSV record that only grows, such as the value log and the alarm journal's file:
// one row per line (RFC 4180, UTF-8, CR LF), a header whenever the file is empty, so that a
// file rotated by truncation starts again with one, and every row written whole and handed to
// the system at once. The first failure is told once, as a warning in `category` built from
// `failure` (%1 the file, %2 the reason), and the file is written no more; whatever the
// record follows goes on either way.
class CsvLog
{
public:
    // A logging category as Q_LOGGING_CATEGORY defines it: a function that returns it.
    using LogCategory = const QLoggingCategory &(*)();

    // Opens `path` for appending; a relative path is taken from the working folder.
    CsvLog(const QString &path, const QStringList &header, LogCategory category,
           const QString &failure);

    void append(const QStringList &fields);
    // False once the file could not be opened or written.
    bool isWriting() const { return file.isOpen(); }

private:
    void stop(const QString &reason);

    WholeLineFile file;
    const QStringList header;
    const LogCategory category;
    const QString failure;
};
