#pragma once

#include "config/Conversions.h"

#include <QObject>
#include <QVector>

class QEvent;
class QWidget;

// The keyboard's way between the window's panels, in the order of their grid cells, row by
// row: Tab and Shift+Tab to the next and the previous panel, and so do Right and Left; Up and
// Down to the panel of the row above or below that stands nearest the same column. A panel
// that takes the focus so is scrolled into view.
class PanelNavigation : public QObject
{
public:
    struct Placed
    {
        QWidget *panel;
        Convert::GridCell cell;
    };

    PanelNavigation(QVector<Placed> panels, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int indexOf(const QObject *panel) const;
    // The panel nearest `column` in the closest row before (step -1) or after (step 1)
    // `row`; -1 for none.
    int nearestInRow(int row, int column, int step) const;
    void focus(int index) const;

    QVector<Placed> order;
};
