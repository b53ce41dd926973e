/*
 * Sizes columns in two ways: a full fit when the dock becomes visible, and a check of just the
 * inserted rows after that.
 */
#include "alarm/ColumnFit.h"

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QTableView>

#include <algorithm>

namespace ColumnFit {

namespace {

// Takes both ends of the range and never narrows a column: at width 80, new rows needing 70 and 95
// make it 95.
void widenFor(QTableView *table, int first, int last)
{
    const QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        int widest = table->columnWidth(column);
        for (int row = first; row <= last; ++row)
            widest = std::max(widest, table->sizeHintForIndex(model->index(row, column)).width());
        if (widest > table->columnWidth(column))
            table->setColumnWidth(column, widest);
    }
}

} // namespace

void follow(QDockWidget *dock, QTableView *table)
{
    QObject::connect(dock, &QDockWidget::visibilityChanged, table, [table](bool visible) {
        if (visible)
            table->resizeColumnsToContents();
    });
    // The table is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, table,
                     [table](const QModelIndex &, int first, int last) {
                         if (table->isVisible())
                             widenFor(table, first, last);
                     });
}

} // namespace ColumnFit
