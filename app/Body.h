#pragma once

#include "ui_Body.h"

#include <QMainWindow>

class AlarmJournalDock;
class AlarmListLabel;
class AlarmSound;
class AlarmSummaryDock;
class FrameClock;
class Session;
class aIC;

// The one window: a panel for each of the session's channels in its grid cell, the connection's
// state and the unacknowledged alarms in the title and the status line, the active alarms (F8), the
// alarm journal (F9), the alarms' sounds, and the window's menu and keys. Its geometry and docks
// are kept for the next start (WindowMemory). Its displays are repainted together by its one clock.
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(Session &session);
    ~Body() override;

    // The window's panels, in module order.
    const QVector<aIC *> &panels() const { return panelList; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void placePanels();
    void showState();
    void showConfigProblems();
    void soundAlarms();
    void acknowledgeWithComment();

    Session &session;
    QVector<aIC *> panelList;
    FrameClock *clock;
    AlarmJournalDock *journalDock;
    AlarmSummaryDock *summaryDock;
    AlarmSound *sound;
    AlarmListLabel *alarmList = nullptr;
};
