#pragma once

#include "SaveToFile.h"

#include <QObject>

class QEvent;
class QLabel;
class QMenu;
class QWidget;
class aIC;

// What a panel offers the operator beyond its picture: the tooltip, built afresh each time
// it is about to show, the context menu, and acknowledging its alarm (a click on the level's
// name, Space, or the menu). Tooltip and context-menu requests that the panel's own widgets
// leave unhandled rise to the panel, where this filter takes them.
class PanelTools : public QObject
{
    Q_OBJECT

public:
    explicit PanelTools(aIC *panel);

    // The panel's context menu: "Acknowledge", "Trend…", "Copy value", "Copy address",
    // "Export trace…" and "Save window image…". The caller owns it. A double-click on the
    // panel opens the trend as well.
    QMenu *createMenu(QWidget *parent) const;

    // Writes the panel's trace to `path` as CSV; returns the reason of a failure, or an
    // empty text. "Export trace…" comes here once the operator has chosen the file.
    QString exportTrace(const QString &path) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SaveToFile::Writer traceWriter() const;

    void openTrend() const;

    aIC *panel;
    QLabel *levelName;
    QWidget *display;
};
