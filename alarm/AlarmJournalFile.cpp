#include "AlarmJournalFile.h"

#include "AlarmJournal.h"
#include "AlarmLogging.h"
#include "ConfigKeys.h"
#include "Conversions.h"
#include "Csv.h"

#include <QSettings>

namespace {

// Every write of the file goes through here. It appends the bytes whole or not at all: a
// write that fails part way (a full disk) is cut back, so that the file never ends in half a
// line. Returns the reason of a failure, or an empty text.
QString appendWholeLines(QFile &file, const QByteArray &lines)
{
    const qint64 before = file.size();
    // The system may take a part only; the reason comes with the next write, which fails.
    for (qint64 written = 0; written < lines.size();) {
        const qint64 taken = file.write(lines.constData() + written, lines.size() - written);
        if (taken <= 0) {
            const QString reason = file.errorString();
            if (file.size() != before)
                file.resize(before);
            return reason;
        }
        written += taken;
    }
    return QString();
}

} // namespace

AlarmJournalFile *AlarmJournalFile::start(const QSettings &settings, const AlarmJournal *journal,
                                          QObject *parent)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::journalFile, ConfigDefaults::journalFile));
    // An empty path means no file is wanted, so callers must accept null.
    if (path.isEmpty())
        return nullptr;
    auto *journalFile = new AlarmJournalFile(path, parent);
    journalFile->follow(journal);
    return journalFile;
}

AlarmJournalFile::AlarmJournalFile(const QString &path, QObject *parent)
    : QObject(parent)
    , file(path)
{
    // Unbuffered: each line goes to the system as it is written, not when a buffer fills.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        stop(file.errorString());
}

void AlarmJournalFile::follow(const AlarmJournal *journal)
{
    // Rows already in the journal are not replayed; connect before the first event to have them
    // all.
    connect(journal, &AlarmJournal::appended, this, &AlarmJournalFile::append);
}

void AlarmJournalFile::append(const AlarmEvent &event)
{
    if (!file.isOpen())
        return;
    QString text = Csv::line(event.csvFields());
    // Asked each time, since the file may have been emptied from outside (rotation) since.
    if (file.size() == 0)
        text.prepend(Csv::line(AlarmEvent::csvHeader()));
    const QString failure = appendWholeLines(file, text.toUtf8());
    if (!failure.isEmpty())
        stop(failure);
}

void AlarmJournalFile::stop(const QString &reason)
{
    qCWarning(lcAlarm).noquote()
        << tr("Journal file %1 cannot be written (%2); the journal goes on on screen only")
               .arg(file.fileName(), reason);
    file.close();
}
