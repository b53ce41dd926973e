#pragma once

#include "files/CsvLog.h"

#include <QObject>
#include <QString>

class AlarmJournal;
class QSettings;
struct AlarmEvent;

// The opt-in copy of the alarm journal in a CSV file ("Journal File" in [General]): every row
// the journal takes is appended as one line (RFC 4180, UTF-8, CR LF), with a header whenever
// the file is empty, and handed to the system at once, so that a crash loses no row already
// journalled. Unlike the journal on screen it keeps every row. When the file cannot be opened
// or written, one warning says so and the file is no longer written; the journal on screen
// and the monitor go on either way. A file that begins with another header, such as that of
// an older version with fewer columns, is not appended to: it is renamed with the date of its
// last change ("journal-2026-12-18.csv"), with one warning, and a new file is started.
class AlarmJournalFile : public QObject
{
    Q_OBJECT

public:
    // The file the configuration asks for, following `journal`, or null when it names none.
    // The journal on screen is first filled from the file's last rows, up to its bound.
    static AlarmJournalFile *start(const QSettings &settings, AlarmJournal *journal,
                                   QObject *parent);

    // Opens the file for appending; a relative path is taken from the working folder.
    AlarmJournalFile(const QString &path, QObject *parent);

    // Appends every row that the journal takes from now on.
    void follow(const AlarmJournal *journal);
    void append(const AlarmEvent &event);
    // False once the file could not be opened or written.
    bool isWriting() const { return log.isWriting(); }

    // Renames the file at `path` when it begins with another header than `header`; returns
    // `path`.
    static QString setAsideOlder(const QString &path, const QString &header);

private:
    CsvLog log;
};
