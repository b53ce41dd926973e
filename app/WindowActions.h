#pragma once

#include <QList>

class AlarmBoard;
class QAction;
class QMainWindow;

// The window's menu and keys: "Monitor" with `monitorActions`, "Save window image…" (Ctrl+S)
// and the form's actionQuit (Ctrl+Q), and "Alarms" with "Acknowledge all" (Ctrl+Shift+A)
// followed by `alarmActions`. A key works only for an action that belongs to a widget of the
// window, which every action here does.
void installWindowActions(QMainWindow *window, QAction *quit, AlarmBoard *alarms,
                          const QList<QAction *> &monitorActions,
                          const QList<QAction *> &alarmActions);
