/*
 * Sorts the summary's rows through a proxy, falling back on the board's urgency order. Qt calls
 * lessThan with source indexes, so their rows go straight to channelAt.
 */
#include "session/AlarmSummaryOrder.h"

#include "session/AlarmBoard.h"
#include "session/AlarmSummary.h"

AlarmSummaryOrder::AlarmSummaryOrder(AlarmSummary *summary, QObject *parent)
    : QSortFilterProxyModel(parent)
    , rows(summary)
{
    setSourceModel(summary);
    setSortRole(AlarmSummary::SortRole);
    sort(AlarmSummary::Priority, Qt::AscendingOrder);
}

bool AlarmSummaryOrder::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.column() != AlarmSummary::Priority) {
        const QVariant one = left.data(sortRole());
        const QVariant other = right.data(sortRole());
        if (one != other)
            return QSortFilterProxyModel::lessThan(left, right);
    }
    // Descending order swaps the arguments, so ties then show the least urgent first.
    return AlarmBoard::moreUrgent(rows->channelAt(left.row()), rows->channelAt(right.row()));
}
