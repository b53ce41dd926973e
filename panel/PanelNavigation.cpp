/*
 * Sorts the panels by grid cell once, then moves the focus between them from their key presses.
 * Tab order, Left and Right follow the sorted list, while Up and Down search it by row and column.
 * Where no panel lies that way the index is -1 or the list's size, and focus() ignores both.
 */
#include "panel/PanelNavigation.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

PanelNavigation::PanelNavigation(QVector<Placed> panels, QObject *parent)
    : QObject(parent)
    , order(std::move(panels))
{
    // Stable, so panels given the same cell keep the order they came in.
    std::stable_sort(order.begin(), order.end(), [](const Placed &a, const Placed &b) {
        return a.cell.row != b.cell.row ? a.cell.row < b.cell.row : a.cell.column < b.cell.column;
    });
    for (int i = 0; i < order.size(); ++i) {
        order.at(i).panel->installEventFilter(this);
        if (i > 0)
            QWidget::setTabOrder(order.at(i - 1).panel, order.at(i).panel);
    }
}

int PanelNavigation::indexOf(const QObject *panel) const
{
    for (int i = 0; i < order.size(); ++i)
        if (order.at(i).panel == panel)
            return i;
    return -1;
}

int PanelNavigation::nearestInRow(int row, int column, int step) const
{
    int found = -1;
    for (int i = 0; i < order.size(); ++i) {
        const Convert::GridCell &cell = order.at(i).cell;
        // Keeps only rows strictly on the side of `step`: from row 2 with step -1, row 1 gives 1
        // and stays, row 2 gives 0 and row 3 gives -1.
        if ((cell.row - row) * step <= 0)
            continue;
        if (found < 0) {
            found = i;
            continue;
        }
        const Convert::GridCell &best = order.at(found).cell;
        const bool closerRow = std::abs(cell.row - row) < std::abs(best.row - row);
        // Strictly closer, so a tie goes to the earlier panel: from column 1, column 0 beats
        // column 2.
        const bool sameRowCloserColumn = cell.row == best.row
            && std::abs(cell.column - column) < std::abs(best.column - column);
        if (closerRow || sameRowCloserColumn)
            found = i;
    }
    return found;
}

void PanelNavigation::focus(int index) const
{
    if (index < 0 || index >= order.size())
        return;
    QWidget *panel = order.at(index).panel;
    panel->setFocus(Qt::OtherFocusReason);
    // Only the innermost scroll area around the panel is scrolled.
    for (QWidget *outer = panel->parentWidget(); outer; outer = outer->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(outer)) {
            area->ensureWidgetVisible(panel, 0, 0);
            return;
        }
    }
}

// An arrow key ends at the panels: where there is no panel in its direction, the focus
// stays, and the scrolled area does not take the key either.
bool PanelNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrows on the numeric keypad carry KeypadModifier and still count; with Shift, Ctrl or Alt
    // the key passes on.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int at = indexOf(watched);
    if (at < 0)
        return false;
    const Convert::GridCell &cell = order.at(at).cell;
    switch (key->key()) {
    case Qt::Key_Left:
        focus(at - 1);
        return true;
    case Qt::Key_Right:
        focus(at + 1);
        return true;
    case Qt::Key_Up:
        focus(nearestInRow(cell.row, cell.column, -1));
        return true;
    case Qt::Key_Down:
        focus(nearestInRow(cell.row, cell.column, 1));
        return true;
    default:
        return false;
    }
}
