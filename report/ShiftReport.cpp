/*
 * Ties the steps of a report together: the journal is read into rows, the rows are condensed into
 * statistics for the period, and these are written as a document. A failure to read or write comes
 * back as text, and an empty text means success.
 */
#include "report/ShiftReport.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"
#include "files/SaveToFile.h"
#include "report/JournalRows.h"
#include "report/ShiftReportDocument.h"
#include "report/ShiftStatistics.h"

#include <QSettings>

namespace ShiftReport {

QString timeFormat()
{
    return QStringLiteral("yyyy-MM-ddTHH:mm");
}

QDateTime timeOf(const QString &text)
{
    // The whole text must match, so a time with seconds, such as 06:30:15, comes out invalid.
    return QDateTime::fromString(text, timeFormat());
}

QString journalPath(const QSettings &settings)
{
    return Convert::toText(settings.value(ConfigKeys::journalFile, ConfigDefaults::journalFile));
}

QString defaultOutput()
{
    return SaveToFile::stampedName(QStringLiteral("shift report"), QStringLiteral("pdf"));
}

QString write(const QString &journalPath, const QDateTime &from, const QDateTime &to,
              const QString &output)
{
    JournalRows journal;
    QString reason;
    if (!journal.read(journalPath, &reason))
        return QStringLiteral("cannot read journal file '%1': %2").arg(journalPath, reason);
    // A row at `from` counts and a row at `to` does not, so shifts that follow each other count no
    // row twice.
    const ShiftStatistics stats
        = ShiftStatistics::of(journal, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
    const bool asHtml = output.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive);
    const QString failure = SaveToFile::write(output, [&](QIODevice &device) {
        return asHtml ? ShiftReportDocument::writeHtml(device, stats, journalPath)
                      : ShiftReportDocument::writePdf(device, stats, journalPath);
    });
    if (!failure.isEmpty())
        return QStringLiteral("cannot write shift report '%1': %2").arg(output, failure);
    return QString();
}

} // namespace ShiftReport
