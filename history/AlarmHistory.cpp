/*
 * Holds a bounded run of alarm marks in time order and returns those within a span. append() keeps
 * the order by raising a mark's time where needed, and between() depends on it, both for its
 * search and for stopping at the first mark past the end.
 */
#include "history/AlarmHistory.h"

#include <QCoreApplication>

#include <algorithm>

AlarmHistory::AlarmHistory(QObject *parent)
    : QObject(parent)
    , marks(markLimit)
{
}

void AlarmHistory::append(const AlarmMark &mark)
{
    if (marks.isFull())
        marks.popFront();
    AlarmMark kept = mark;
    // With the newest mark at 5000, one that arrives with 4200 is stored at 5000.
    if (!marks.isEmpty())
        kept.atMs = std::max(kept.atMs, marks.back().atMs);
    marks.pushBack(kept);
    emit changed();
}

QVector<AlarmMark> AlarmHistory::between(qint64 fromMs, qint64 toMs) const
{
    QVector<AlarmMark> found;
    for (std::size_t i
         = marks.firstNotBefore([fromMs](const AlarmMark &mark) { return mark.atMs < fromMs; });
         i < marks.size() && marks[i].atMs <= toMs; ++i)
        found.append(marks[i]);
    return found;
}

QString alarmMarkText(AlarmMark::Kind kind)
{
    switch (kind) {
    case AlarmMark::Kind::Entered:
        return QCoreApplication::translate("History", "entered");
    case AlarmMark::Kind::Left:
        return QCoreApplication::translate("History", "left");
    case AlarmMark::Kind::Acknowledged:
        return QCoreApplication::translate("History", "acknowledged");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}
