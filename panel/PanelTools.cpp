#include "panel/PanelTools.h"

#include "channel/ChannelState.h"
#include "device/ChannelDriver.h"
#include "dialogs/SaveDialog.h"
#include "display/aICDisp.h"
#include "files/Csv.h"
#include "files/SaveToFile.h"
#include "panel/ChannelTrend.h"
#include "panel/PanelStatus.h"
#include "panel/WindowImage.h"
#include "panel/aIC.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

PanelTools::PanelTools(aIC *panel, QLabel *levelName, aICDisp *display)
    : QObject(panel)
    , panel(panel)
    , levelName(levelName)
    , display(display)
{
    panel->installEventFilter(this);
    tooltipRefresh.setInterval(tooltipRefreshMs);
    connect(&tooltipRefresh, &QTimer::timeout, this, &PanelTools::showTooltip);
    // A click on the level's name acknowledges the alarm; Space does, once the panel has the
    // focus, which a click or Tab gives it.
    levelName->installEventFilter(this);
    levelName->setToolTip(tr("Click to acknowledge the alarm"));
    panel->setFocusPolicy(Qt::StrongFocus);
    // The display takes every mouse event itself; its double-click opens the trend.
    display->installEventFilter(this);
}

void PanelTools::openTrend() const
{
    ChannelTrend::open(*panel->channelDriver()->channel(), panel->window());
}

QMenu *PanelTools::createMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    AlarmActions::addTo(menu, panel->alarmState(), panel->alarmSigner(), panel->maxShelveHours(),
                        panel);
    QAction *trend = menu->addAction(tr("Trend…"), this, &PanelTools::openTrend);
    trend->setEnabled(ChannelTrend::available(*panel->channelDriver()->channel()));
    menu->addSeparator();
    const TakenValue *last = panel->channel()->last();
    QAction *copyValue = menu->addAction(tr("Copy value"), [raw = last ? last->raw : QString()] {
        QGuiApplication::clipboard()->setText(raw);
    });
    copyValue->setEnabled(last != nullptr);
    menu->addAction(tr("Copy address"), [address = panel->status().chAddress] {
        QGuiApplication::clipboard()->setText(address);
    });
    menu->addSeparator();
    QAction *exportTrace = menu->addAction(tr("Export trace…"), [this] {
        SaveDialog::askAndWrite(
            panel, tr("Export trace"),
            SaveToFile::stampedName(tr("%1 trace").arg(panel->moduleName()), QStringLiteral("csv")),
            tr("CSV files (*.csv)"), traceWriter());
    });
    // Nothing to export before the first value.
    exportTrace->setEnabled(last != nullptr);
    menu->addAction(tr("Save window image…"), [this] { WindowImage::save(panel->window()); });
    return menu;
}

QString PanelTools::exportTrace(const QString &path) const
{
    return SaveToFile::write(path, traceWriter());
}

// A header and one line per value kept, oldest first.
SaveToFile::Writer PanelTools::traceWriter() const
{
    // The writer holds this object's pointer and must not outlive it; both callers use it up
    // within their own call.
    return [this](QIODevice &out) {
        const ValueTrail &trail = panel->channel()->history();
        QString text = Csv::line(TakenValue::channelCsvHeader());
        for (int i = 0; i < trail.size(); ++i)
            text += Csv::line(
                trail.at(i).channelCsvFields(panel->moduleName(), panel->channelAddress()));
        return out.write(text.toUtf8()) >= 0;
    };
}

bool PanelTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == levelName) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            panel->acknowledge();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick && (watched == display || watched == panel)) {
        openTrend();
        return true;
    }
    if (watched != panel)
        return false;
    // The panel that Space would acknowledge shows it, also while its context menu is open or
    // another window is active.
    if (event->type() == QEvent::FocusIn)
        display->setFocusShown(true);
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            display->setFocusShown(false);
    }
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        // Shift+Space: with a comment.
        if (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier)
            AlarmActions::acknowledgeWithComment({ panel->alarmState() }, panel->alarmSigner(),
                                                 panel);
        else
            panel->acknowledge();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        tipAt = static_cast<QHelpEvent *>(event)->globalPos();
        showTooltip();
        tooltipRefresh.start();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        popUpMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // The keyboard's own way to a context menu where the Menu key is missing.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            popUpMenu(panel->mapToGlobal(panel->rect().center()));
            return true;
        }
    }
    return false;
}

void PanelTools::popUpMenu(const QPoint &at)
{
    QMenu *menu = createMenu(panel);
    // popup returns at once while the menu stays open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

// The text of a tooltip that stays shown is made again, so that the value's age and a new
// value show while the operator reads it.
void PanelTools::showTooltip()
{
    // Without this stop, the next tick would bring back a tip that the operator has already left.
    if (tooltipRefresh.isActive() && !QToolTip::isVisible()) {
        tooltipRefresh.stop();
        return;
    }
    const QString text = panel->status().tooltipText(QDateTime::currentMSecsSinceEpoch());
    // An unchanged text is not shown again: at ages of 12.1 s and 12.6 s the tip reads "12 s" both
    // times, so the second tick leaves it alone.
    if (!QToolTip::isVisible() || QToolTip::text() != text)
        QToolTip::showText(tipAt, text, panel);
}
