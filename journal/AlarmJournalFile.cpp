/*
 * Copies the journal's rows into a CSV file and fills the journal from that file at start. start()
 * first has the constructor move a file with other columns out of the way, then replays the last
 * rows into the journal, and only then connects to its signal. From there each event the journal
 * takes arrives through the signal and goes to the log as one row.
 */
#include "journal/AlarmJournalFile.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"
#include "journal/AlarmJournal.h"
#include "journal/AlarmLogging.h"
#include "journal/JournalReadBack.h"

#include "files/Csv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

AlarmJournalFile *AlarmJournalFile::start(const QSettings &settings, AlarmJournal *journal,
                                          QObject *parent)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::journalFile, ConfigDefaults::journalFile));
    if (path.isEmpty())
        return nullptr;
    auto *journalFile = new AlarmJournalFile(path, parent);
    // Rows come oldest first, so the file's newest ends in the journal's top row. After a
    // successful rename in the constructor, the old file's rows are not loaded.
    for (const AlarmEvent &event : JournalReadBack::lastRows(path, AlarmJournal::maxRows))
        journal->append(event);
    // Connected only now: following the journal during the loop above would append the rows just
    // read back to the file a second time.
    journalFile->follow(journal);
    return journalFile;
}

// setAsideOlder() runs while `log` is being initialised, so any rename is done before the log gets
// the path.
AlarmJournalFile::AlarmJournalFile(const QString &path, QObject *parent)
    : QObject(parent)
    , log(setAsideOlder(path, Csv::line(AlarmEvent::csvHeader())), AlarmEvent::csvHeader(), lcAlarm,
          tr("Journal file %1 cannot be written (%2); the journal goes on on screen only"))
{
}

void AlarmJournalFile::follow(const AlarmJournal *journal)
{
    connect(journal, &AlarmJournal::appended, this, &AlarmJournalFile::append);
}

void AlarmJournalFile::append(const AlarmEvent &event)
{
    log.append(event.csvFields());
}

QString AlarmJournalFile::setAsideOlder(const QString &path, const QString &header)
{
    // Only a plain file is renamed: never a device, a pipe or what a link points to.
    const QFileInfo info(path);
    // isFile() looks through a link at its target, so links need a test of their own.
    if (!info.isFile() || info.isSymLink())
        return path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path;
    // A header is one line, far shorter than this.
    constexpr qint64 longestHeader = 4096;
    const QByteArray first = file.readLine(longestHeader);
    file.close();
    // readLine() keeps the line end, so that has to match too.
    if (first.isEmpty() || QString::fromUtf8(first) == header)
        return path;
    const QString stem = info.completeBaseName() + QLatin1Char('-')
        + info.lastModified().toString(QStringLiteral("yyyy-MM-dd"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Bounded: a folder with a hundred set-aside files of one day is not waited for.
    constexpr int tries = 100;
    for (int n = 1; n <= tries; ++n) {
        // For journal.csv last changed on 2026-12-18 the names tried are journal-2026-12-18.csv,
        // then journal-2026-12-18-2.csv, and so on.
        const QString name
            = n == 1 ? stem + suffix : stem + QLatin1Char('-') + QString::number(n) + suffix;
        const QString aside = info.dir().filePath(name);
        if (QFileInfo::exists(aside))
            continue;
        if (QFile::rename(path, aside))
            qCWarning(lcAlarm).noquote()
                << tr("Journal file %1 has the columns of an older version; it is kept as %2 "
                      "and a new file is started")
                       .arg(info.absoluteFilePath(), QFileInfo(aside).absoluteFilePath());
        else
            qCWarning(lcAlarm).noquote()
                << tr("Journal file %1 has the columns of an older version and cannot be "
                      "renamed to %2; its new rows follow the old ones")
                       .arg(info.absoluteFilePath(), QFileInfo(aside).absoluteFilePath());
        return path;
    }
    return path;
}
