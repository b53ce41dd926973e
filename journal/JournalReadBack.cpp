/*
 * Reads the newest events back from a journal CSV file. lastRows() joins lines into whole records,
 * fieldsOf() splits a record into fields, and eventOf() turns these into an event. A record that
 * fails in either of the last two is passed over silently.
 */
#include "journal/JournalReadBack.h"

#include <QDateTime>
#include <QFile>

#include <deque>

namespace JournalReadBack {

// Splits at commas outside quotes: a,"x ""y"", z", gives three fields, a then x "y", z and an
// empty one.
QStringList fieldsOf(const QString &record)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < record.size() && record.at(i + 1) == QLatin1Char('"'))
                field += record.at(++i);
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The quotes never closed. An empty list has too few fields for eventOf(), so the record is
    // dropped.
    if (quoted)
        return {};
    fields.append(field);
    return fields;
}

namespace {

// Field count, time and kind decide whether a record counts; a level or priority that is no number
// becomes 0.
bool eventOf(const QStringList &fields, AlarmEvent *event)
{
    if (fields.size() < AlarmEvent::ColumnCount)
        return false;
    const QDateTime time = QDateTime::fromString(fields.at(AlarmEvent::Time), Qt::ISODateWithMs);
    if (!time.isValid() || !AlarmEvent::kindOf(fields.at(AlarmEvent::Event), &event->kind))
        return false;
    event->timeMs = time.toMSecsSinceEpoch();
    event->moduleName = fields.at(AlarmEvent::Module);
    event->chAddress = fields.at(AlarmEvent::Address);
    event->level = fields.at(AlarmEvent::Level).toInt();
    event->levelName = fields.at(AlarmEvent::LevelName);
    event->raw = fields.at(AlarmEvent::Raw);
    event->priority = fields.at(AlarmEvent::Priority).toInt();
    event->operatorName = fields.at(AlarmEvent::Operator);
    event->host = fields.at(AlarmEvent::Host);
    event->comment = fields.at(AlarmEvent::Comment);
    return true;
}

} // namespace

QList<AlarmEvent> lastRows(const QString &path, int maxRows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::deque<AlarmEvent> kept;
    QByteArray record;
    bool header = true;
    while (!file.atEnd()) {
        // A record ends with its line once its quotes pair up; a quoted line break, kept as it
        // was written, goes on to the next line.
        record += file.readLine();
        // A doubled quote adds two and leaves the parity alone, so an odd count means a field is
        // still open.
        if (record.count('"') % 2 != 0 && !file.atEnd())
            continue;
        while (record.endsWith('\n') || record.endsWith('\r'))
            record.chop(1);
        AlarmEvent event;
        // The first record is taken for the header whatever it holds.
        if (!header && eventOf(fieldsOf(QString::fromUtf8(record)), &event)) {
            kept.push_back(event);
            // Dropping the oldest here keeps memory bounded for a file of any length: with maxRows
            // 3, five events leave the last three.
            if (int(kept.size()) > maxRows)
                kept.pop_front();
        }
        header = false;
        record.clear();
    }
    return QList<AlarmEvent>(kept.cbegin(), kept.cend());
}

} // namespace JournalReadBack
