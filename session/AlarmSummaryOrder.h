#pragma once

#include <QSortFilterProxyModel>

class AlarmSummary;

// The rows of "Active alarms" in order: by the column chosen, and otherwise, and between
// rows that the column holds equal, by urgency (AlarmBoard::moreUrgent: unacknowledged first,
// then priority 1 before 4, then the newest). The priority column sorts by urgency itself, so
// that its ascending order, the summary's first, is the urgency order.
class AlarmSummaryOrder : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AlarmSummaryOrder(AlarmSummary *summary, QObject *parent = nullptr);

    AlarmSummary *summary() const { return rows; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    AlarmSummary *rows;
};
