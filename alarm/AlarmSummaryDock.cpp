/*
 * Shows the summary through a sorting proxy and turns what the operator does on a row into alarm
 * actions. Rows seen by the table are the proxy's, so the double-click, the menu and the selection
 * all go through channelAt(), which maps them back to the summary. From the channel found there,
 * its state goes to AlarmActions together with the signer, which asks the board for a signed
 * action.
 */
#include "alarm/AlarmSummaryDock.h"

#include "alarm/ColumnFit.h"
#include "channel/Channel.h"
#include "display/PrioritySymbol.h"
#include "panel/AlarmActions.h"
#include "panel/ChannelTrend.h"
#include "session/AlarmBoard.h"
#include "session/AlarmSummary.h"
#include "session/AlarmSummaryOrder.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace {

// The priority's shape before its number, so that it is told without colour.
class PriorityDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first: it fills the option from the model and would overwrite an
        // icon set before it.
        QStyledItemDelegate::initStyleOption(option, index);
        const int priority = index.data(AlarmSummary::SortRole).toInt();
        // Data that is no number also reads as 0 and gets no shape.
        if (priority <= 0)
            return;
        const int side = option->fontMetrics.height();
        option->icon = QIcon(PrioritySymbol::pixmap(priority, side));
        option->decorationSize = QSize(side, side);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

} // namespace

AlarmSummaryDock::AlarmSummaryDock(AlarmSummary *summary, const AlarmBoard *board, QWidget *parent)
    : QDockWidget(tr("Active alarms"), parent)
    , summary(summary)
    , board(board)
    , sign([board](const QString &comment) { return board->action(comment); })
    , table(new QTableView(this))
{
    setObjectName(QStringLiteral("alarmSummaryDock"));
    toggleViewAction()->setObjectName(QStringLiteral("actionAlarmSummary"));
    toggleViewAction()->setShortcut(Qt::Key_F8);

    table->setObjectName(QStringLiteral("alarmSummaryView"));
    table->setModel(new AlarmSummaryOrder(summary, table));
    // The view does not take ownership of a delegate, so the table is made its parent.
    table->setItemDelegateForColumn(AlarmSummary::Priority, new PriorityDelegate(table));
    table->setSortingEnabled(true);
    // With sorting already enabled, moving the indicator sorts the rows too; this sets the order
    // shown at the start.
    table->horizontalHeader()->setSortIndicator(AlarmSummary::Priority, Qt::AscendingOrder);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // The model followed is the proxy, so the inserted rows it reports are numbered as the table
    // shows them.
    ColumnFit::follow(this, table);
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const Channel *channel = channelAt(index.row()))
            ChannelTrend::open(*channel, window());
    });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &AlarmSummaryDock::popUpMenu);
    table->installEventFilter(this);
    setWidget(table);
}

// The cast relies on the constructor's setModel(): another type of model in the table would break
// it. If the summary's row 3 is sorted to the top, shownRow 0 maps back to 3. Callers test the
// result for null.
Channel *AlarmSummaryDock::channelAt(int shownRow) const
{
    const QAbstractItemModel *order = table->model();
    const auto *proxy = static_cast<const AlarmSummaryOrder *>(order);
    return summary->channelAt(proxy->mapToSource(order->index(shownRow, 0)).row());
}

QList<Channel *> AlarmSummaryDock::selectedChannels() const
{
    QModelIndexList selected = table->selectionModel()->selectedRows();
    // The selection model promises no row order: rows 5, 1 and 3 become 1, 3 and 5.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<Channel *> channels;
    for (const QModelIndex &index : selected) {
        if (Channel *channel = channelAt(index.row()))
            channels.append(channel);
    }
    return channels;
}

void AlarmSummaryDock::acknowledgeSelected()
{
    // The channels are collected before the first acknowledgement, so rows that move or leave as
    // their alarms change do not alter which ones are acknowledged.
    for (Channel *channel : selectedChannels())
        AlarmActions::acknowledge(channel->state(), sign);
}

void AlarmSummaryDock::acknowledgeSelectedWithComment()
{
    QList<ChannelState *> states;
    for (Channel *channel : selectedChannels())
        states.append(channel->state());
    AlarmActions::acknowledgeWithComment(states, sign, this);
}

bool AlarmSummaryDock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            acknowledgeSelected();
            // Keeps the key from the table, which would otherwise handle it as well.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void AlarmSummaryDock::popUpMenu(const QPoint &at)
{
    // The menu is for the row under the pointer, whatever else is selected. The position is in the
    // viewport's coordinates, which is why the viewport maps it to the screen below.
    Channel *channel = channelAt(table->indexAt(at).row());
    if (!channel)
        return;
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this method and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AlarmActions::addTo(menu, channel->state(), sign, board->config().maxShelveHours, this);
    menu->popup(table->viewport()->mapToGlobal(at));
}
