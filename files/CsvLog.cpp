/*
 * Writes CSV rows through a WholeLineFile whose open state is the only switch: a failed open or
 * append goes to stop(), which warns and closes, and later calls to append() return at once.
 */
#include "files/CsvLog.h"

#include "files/Csv.h"

CsvLog::CsvLog(const QString &path, const QStringList &header, LogCategory category,
               const QString &failure)
    : header(header)
    , category(category)
    , failure(failure)
{
    if (const QString reason = file.open(path); !reason.isEmpty())
        stop(reason);
}

void CsvLog::append(const QStringList &fields)
{
    if (!file.isOpen())
        return;
    // Header and row go out as one append, so a failure cannot leave a header alone.
    QString text = Csv::line(fields);
    // Asked each time, since the file may have been emptied from outside (rotation) since.
    if (file.isEmpty())
        text.prepend(Csv::line(header));
    if (const QString reason = file.append(text); !reason.isEmpty())
        stop(reason);
}

void CsvLog::stop(const QString &reason)
{
    qCWarning(category).noquote() << failure.arg(file.fileName(), reason);
    file.close();
}
