#pragma once

#include "ui_Body.h"

#include <QMainWindow>

class FrameClock;
class Session;

// The one window: the session's panels in their grid cells, the connection's state in the
// title and the status line, and the window's keys. Its displays are repainted together by
// its one clock.
class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT

public:
    explicit Body(Session &session);
    ~Body() override;

private:
    void placePanels();
    void showState();

    Session &session;
    FrameClock *clock;
};
