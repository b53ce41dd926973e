/*
 * Turns the bytes of a CSV journal into rows. Reading a file fetches its bytes and hands them to
 * the parser, which splits the text into records, finds the columns by the names in the first
 * record and then converts the others one by one. The order of the columns is therefore free, and
 * unknown ones are ignored. The header is checked before the rows and flags are replaced, so a
 * failed parse leaves the earlier contents as they were.
 */
#include "report/JournalRows.h"

#include "channel/AlarmEvent.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

// The records of RFC 4180 text: fields separated by commas, records by CR LF (or a bare LF),
// a field in double quotes may hold commas, line breaks and doubled quotes.
QVector<QStringList> csvRecords(const QString &text)
{
    QVector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Tells an empty field from no field at all: a blank line gives no record, while a line
    // holding just "" gives a record with one empty field.
    bool fieldStarted = false;
    const auto endRecord = [&] {
        if (fieldStarted || !record.isEmpty()) {
            record.append(field);
            records.append(record);
        }
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one and a single one ends the quoting, so
            // "a ""b"", c" reads as one field: a "b", c.
            if (c != QLatin1Char('"'))
                field.append(c);
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field.append(text.at(++i));
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\n')) {
            endRecord();
        } else if (c != QLatin1Char('\r')) {
            field.append(c);
            fieldStarted = true;
        }
    }
    // The last record may lack its line break; after a final break this adds nothing.
    endRecord();
    return records;
}

} // namespace

bool JournalRows::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return parse(file.readAll(), error);
}

bool JournalRows::parse(const QByteArray &bytes, QString *error)
{
    const QVector<QStringList> records = csvRecords(QString::fromUtf8(bytes));
    QHash<QString, int> columns;
    if (!records.isEmpty()) {
        for (int i = 0; i < records.first().size(); ++i)
            columns.insert(records.first().at(i).trimmed(), i);
    }
    // The enum values serve as indexes into the header names. A column the file lacks gets -1, and
    // an empty file lacks them all.
    const QStringList names = AlarmEvent::csvHeader();
    const int time = columns.value(names.at(AlarmEvent::Time), -1);
    const int event = columns.value(names.at(AlarmEvent::Event), -1);
    if (time < 0 || event < 0) {
        *error = QStringLiteral("its first line names no \"%1\" and \"%2\" columns: not an alarm "
                                "journal")
                     .arg(names.at(AlarmEvent::Time), names.at(AlarmEvent::Event));
        return false;
    }
    const int module = columns.value(names.at(AlarmEvent::Module), -1);
    const int address = columns.value(names.at(AlarmEvent::Address), -1);
    const int levelName = columns.value(names.at(AlarmEvent::LevelName), -1);
    const int raw = columns.value(names.at(AlarmEvent::Raw), -1);
    const int priority = columns.value(QStringLiteral("priority"), -1);
    const int operatorName = columns.value(QStringLiteral("operator"), -1);
    const int comment = columns.value(QStringLiteral("comment"), -1);
    hasPriority = priority >= 0;
    hasOperator = operatorName >= 0;
    rows.clear();
    for (int r = 1; r < records.size(); ++r) {
        const QStringList &fields = records.at(r);
        // A lacking column and a record shorter than the header both read as empty.
        const auto at = [&fields](int column) {
            return column >= 0 && column < fields.size() ? fields.at(column) : QString();
        };
        const QDateTime when = QDateTime::fromString(at(time), Qt::ISODateWithMs);
        if (!when.isValid())
            continue;
        JournalRow row;
        row.timeMs = when.toMSecsSinceEpoch();
        row.module = at(module);
        row.address = at(address);
        row.event = at(event);
        row.levelName = at(levelName);
        row.raw = at(raw);
        row.priority = at(priority);
        row.operatorName = at(operatorName);
        row.comment = at(comment);
        rows.append(row);
    }
    return true;
}
