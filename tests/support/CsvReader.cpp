/*
 * Walks the text once, with flags for being inside quotes, having begun a field and having closed
 * its quotes. Fields gather into a record and records into the result, which is given out only
 * when the text ends right after a record.
 */
#include "CsvReader.h"

#include <QFile>

QList<QStringList> readCsv(const QByteArray &utf8, bool *ok)
{
    const QString text = QString::fromUtf8(utf8);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    bool quoteClosed = false; // only a comma or the record's end may follow
    *ok = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" in quotes reads as a"b, and the second
                // quote is skipped.
                field += c;
                ++i;
            } else {
                quoted = false;
                quoteClosed = true;
            }
        } else if (c == QLatin1Char('"')) {
            // Refuses both ab"c and a second quoted part after a closed one, since closing leaves
            // fieldStarted set.
            if (fieldStarted)
                return {};
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
            fieldStarted = quoteClosed = false;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))
                return {};
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            fieldStarted = quoteClosed = false;
            ++i;
        } else {
            if (quoteClosed)
                return {};
            field += c;
            fieldStarted = true;
        }
    }
    // Anything left over means the last record lacks its CR LF; an empty text leaves nothing and
    // is valid, with no records.
    if (quoted || fieldStarted || !record.isEmpty())
        return {};
    *ok = true;
    return records;
}

QList<QStringList> readCsvFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    return readCsv(file.readAll(), ok);
}
