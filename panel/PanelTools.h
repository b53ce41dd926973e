#pragma once

#include "files/SaveToFile.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

class QEvent;
class QLabel;
class QMenu;
class QWidget;
class aIC;
class aICDisp;

// What a panel offers the operator beyond its picture: the tooltip, kept up to date while it
// shows, the context menu (also on the Menu key and Shift+F10 when the panel has the focus),
// and acknowledging its alarm (a click on the level's name, Space, or the menu), which a
// frame on its display shows to be the panel that has the focus. Tooltip and
// context-menu requests that the panel's own widgets leave unhandled rise to the panel, where this
// filter takes them.
class PanelTools : public QObject
{
    Q_OBJECT

public:
    // `levelName` and `display` are the panel's own label of the level's name and its value
    // display, which the tools watch for clicks, keys and tooltips.
    PanelTools(aIC *panel, QLabel *levelName, aICDisp *display);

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
    void popUpMenu(const QPoint &at);
    void showTooltip();

    static constexpr int tooltipRefreshMs = 500;

    aIC *const panel;
    QLabel *const levelName;
    aICDisp *const display;
    QTimer tooltipRefresh;
    QPoint tipAt;
};
