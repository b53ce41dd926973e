#pragma once

#include "panel/AlarmActions.h"

#include <QDockWidget>
#include <QList>

class AlarmBoard;
class AlarmSummary;
class Channel;
class QTableView;

// "Active alarms": every channel whose alarm is not Normal, in a table of the summary's rows,
// the most urgent first; a header click sorts by another column. toggleViewAction() shows and
// hides it (F8). Enter acknowledges the selected rows, a double-click opens a row's trend, and
// a row's context menu acknowledges it (also with a comment), shelves, unshelves, takes it
// out of service and returns it, with the panel's dialogs, signed by the board's operator.
class AlarmSummaryDock : public QDockWidget
{
    Q_OBJECT

public:
    AlarmSummaryDock(AlarmSummary *summary, const AlarmBoard *board, QWidget *parent = nullptr);

    QTableView *view() const { return table; }
    // The channels of the selected rows, in the order shown.
    QList<Channel *> selectedChannels() const;
    void acknowledgeSelected();
    // Asks once for a comment for all of them.
    void acknowledgeSelectedWithComment();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Channel *channelAt(int shownRow) const;
    void popUpMenu(const QPoint &at);

    AlarmSummary *summary;
    const AlarmBoard *board;
    const AlarmActions::Signer sign;
    QTableView *table;
};
