#include "journal/AlarmJournalFile.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"
#include "journal/AlarmJournal.h"
#include "journal/AlarmLogging.h"

#include <QSettings>

AlarmJournalFile *AlarmJournalFile::start(const QSettings &settings, const AlarmJournal *journal,
                                          QObject *parent)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::journalFile, ConfigDefaults::journalFile));
    if (path.isEmpty())
        return nullptr;
    auto *journalFile = new AlarmJournalFile(path, parent);
    journalFile->follow(journal);
    return journalFile;
}

AlarmJournalFile::AlarmJournalFile(const QString &path, QObject *parent)
    : QObject(parent)
    , log(path, AlarmEvent::csvHeader(), lcAlarm,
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
