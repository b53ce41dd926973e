/*
 * Writes a stretch of a channel's history as CSV text, merging its rows and gaps into one sequence
 * by time. The whole text is built in memory and handed to the device in a single write. Each
 * line's fields follow the order of header(), so a column added there needs its place in
 * rowFields() too, while gapFields() pads itself to fit.
 */
#include "trend/TrendCsv.h"

#include "files/Csv.h"
#include "history/ChannelHistory.h"

#include <QIODevice>
#include <QLocale>

#include <charconv>

namespace TrendCsv {

namespace {

QString levelName(const AlertLevelTable &levels, int number)
{
    if (number == 0)
        return QString();
    // The first level listed with this number gives the name; a number that is not listed gives an
    // empty one.
    for (const AlertLevel &level : levels.levels) {
        if (level.Level == number)
            return level.Name;
    }
    return QString();
}

QByteArray line(const QStringList &fields)
{
    return Csv::line(fields).toUtf8();
}

QStringList rowFields(const HistoryRow &row, const AlertLevelTable &levels)
{
    return { Csv::time(row.lastMs),
             QString::number(row.lastRaw, 'g', QLocale::FloatingPointShortest),
             floatText(row.last),
             QString::number(row.level),
             levelName(levels, row.level),
             floatText(row.min),
             floatText(row.max),
             QString::number(row.count),
             QString() };
}

QStringList gapFields(const HistoryGap &gap)
{
    QStringList fields { Csv::time(gap.beginMs) };
    // With nine columns, this leaves the time followed by seven empty fields, and the reason goes
    // in the last.
    while (fields.size() < header().size() - 1)
        fields.append(QString());
    fields.append(gapReasonText(gap.reason));
    return fields;
}

} // namespace

QStringList header()
{
    return {
        QStringLiteral("time"),    QStringLiteral("raw value"),  QStringLiteral("display value"),
        QStringLiteral("level"),   QStringLiteral("level name"), QStringLiteral("lowest"),
        QStringLiteral("highest"), QStringLiteral("values"),     QStringLiteral("gap")
    };
}

bool write(QIODevice &out, const ChannelHistory &history, qint64 fromMs, qint64 toMs,
           const AlertLevelTable &levels)
{
    const QVector<HistoryRow> rows = history.rows(fromMs, toMs);
    const QVector<HistoryGap> gaps = history.gaps(fromMs, toMs);
    QByteArray text = line(header());
    // Index of the next gap to write. It only moves forward, so the merge relies on both lists
    // being in time order; a gap that begins at the very time of a row comes after it.
    int gap = 0;
    for (const HistoryRow &row : rows) {
        // In the order of the time column: a summary's line has the time of its last value.
        for (; gap < gaps.size() && gaps.at(gap).beginMs < row.lastMs; ++gap)
            text += line(gapFields(gaps.at(gap)));
        text += line(rowFields(row, levels));
    }
    // The gaps after the last row, or all of them when there are no rows.
    for (; gap < gaps.size(); ++gap)
        text += line(gapFields(gaps.at(gap)));
    return out.write(text) == text.size();
}

QString floatText(float value)
{
    char text[32];
    // std::to_chars ignores the locale and writes no terminating null, so the length comes from
    // the end pointer it returns.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}

} // namespace TrendCsv
