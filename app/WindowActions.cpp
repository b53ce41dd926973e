/*
 * Fills a main window's menu bar and connects the entries made here: saving an image,
 * acknowledging all alarms and signing in. Actions passed in are placed but not connected, so what
 * they do is settled elsewhere. Each action is added to the window as well as to its menu, in the
 * order the entries appear.
 */
#include "app/WindowActions.h"

#include "panel/WindowImage.h"
#include "session/AlarmBoard.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// The window becomes the action's parent and deletes it. An empty `keys` leaves the action without
// a shortcut.
QAction *addAction(QMainWindow *window, QMenu *menu, const QString &name, const QString &text,
                   const QKeySequence &keys)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcut(keys);
    window->addAction(action);
    menu->addAction(action);
    return action;
}

} // namespace

void installWindowActions(QMainWindow *window, QAction *quit, AlarmBoard *alarms,
                          const QList<QAction *> &monitorActions,
                          const QList<QAction *> &alarmActions)
{
    QMenu *monitor = window->menuBar()->addMenu(QMainWindow::tr("&Monitor"));
    for (QAction *action : monitorActions) {
        window->addAction(action);
        monitor->addAction(action);
    }
    QAction *saveImage
        = addAction(window, monitor, QStringLiteral("actionSaveImage"),
                    QMainWindow::tr("Save window image…"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // With the window as context object, the connection ends with it, so the lambda cannot run on
    // a dead pointer.
    QObject::connect(saveImage, &QAction::triggered, window,
                     [window] { WindowImage::save(window); });
    monitor->addSeparator();
    // This replaces any shortcut the action had before.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->addAction(quit);
    monitor->addAction(quit);

    QMenu *alarmMenu = window->menuBar()->addMenu(QMainWindow::tr("&Alarms"));
    QAction *acknowledgeAll = addAction(window, alarmMenu, QStringLiteral("actionAcknowledgeAll"),
                                        QMainWindow::tr("Acknowledge all"),
                                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    QObject::connect(acknowledgeAll, &QAction::triggered, alarms, &AlarmBoard::acknowledgeAll);
    // The name that signs every acknowledgement, shelving and service change from now on; an
    // empty one goes back to the user who runs the program.
    QAction *signIn = addAction(window, alarmMenu, QStringLiteral("actionSignIn"),
                                QMainWindow::tr("Sign in as…"), QKeySequence());
    // Only the window is the context here, so `alarms` must live as long as this action can be
    // triggered.
    QObject::connect(signIn, &QAction::triggered, window, [window, alarms] {
        bool ok = false;
        const QString name
            = QInputDialog::getText(window, QMainWindow::tr("Sign in"), QMainWindow::tr("Operator"),
                                    QLineEdit::Normal, alarms->identity().name(), &ok);
        // Cancel returns an empty string too; `ok` keeps it from being taken for an empty name
        // that was confirmed.
        if (ok)
            alarms->identity().signIn(name);
    });
    for (QAction *action : alarmActions) {
        window->addAction(action);
        alarmMenu->addAction(action);
    }
}
