#pragma once

#include "clock/Clock.h"
#include "panel/AlarmActions.h"
#include "ui_aIC.h"

#include <QString>
#include <QWidget>

class Channel;
class ChannelDriver;
class ChannelState;
class FrameClock;
class Kovra;
class SMsg;
struct AlertLevelTable;
struct ModuleConfig;
struct PanelStatus;

// One channel panel, a view of its channel: the module's name over its value display, the
// level's name, a mark for what the configuration check found, and the panel's tools. The
// channel's measuring cycle is its driver's; the panel's slots hand what they are given to
// that driver.
class aIC : public QWidget, private Ui_aIC
{
    Q_OBJECT

public:
    // A panel with a channel and a driver of its own, on `clock`.
    explicit aIC(Clock *clock = Clock::system());
    // A view of a channel that the driver given drives; the driver must outlive the panel.
    explicit aIC(ChannelDriver *driver);

    // Connects the client's connection and alert-request signals to the panel's driver; a
    // null client is ignored. Busy reports and value answers reach the driver through a
    // ChannelRouter, which offers each line only to the drivers it concerns.
    void setKovra(Kovra *kovra);
    // The module's settings: name label, addresses, type, parent role, full scale and cycle.
    void configure(const ModuleConfig &module);
    // The window's one level table, shared by every display.
    void setLevelTable(const AlertLevelTable *table);
    // The module's own background colour, in place of the window's.
    void setBackground(const QColor &colour);
    // The window's clock, which repaints the displays together.
    void setFrameClock(FrameClock *clock);
    // The display never gets smaller than this, whatever the window's size.
    void setDisplayMinimumSize(const QSize &size);
    // Whether the first value after each set-up is to be passed over: its counter was reset
    // by a parent panel during the set-up, so it counted nothing.
    void setSkipsResetReading(bool skips);
    // The channel keeps its values of the last `hours` for its trend window.
    void keepHistory(int hours);
    // What the configuration check found in the module's section: a small mark beside the
    // names, with the findings in its tooltip; none for an empty list.
    void setConfigFindings(const QStringList &findings);
    // Acknowledges the channel's alarm, if one is unacknowledged, signed by `signer`.
    void acknowledge();
    // Who acts on the alarm from this panel (the operator's name and host with a comment),
    // and the longest shelving offered.
    void setAlarmActions(const AlarmActions::Signer &sign, int maxShelveHours);
    const AlarmActions::Signer &alarmSigner() const { return signer; }
    int maxShelveHours() const { return shelveHours; }
    ChannelState *alarmState() const;
    // The client's connection state in words, as the window shows it.
    void setConnectionState(const QString &state);
    // Marks the display stale while not logged in or when the value is older than
    // staleAfterMs, and lets a parent panel ask "IsBusy" again once valueTimeoutMs have passed
    // without a value (0 turns either off).
    void review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs);

    const QString &moduleName() const;
    const QString &channelAddress() const;
    // The module's "Unit": the channel's raw values are in it.
    const QString &unit() const;
    // The channel this panel shows: its values, level, blink, staleness and errors.
    const ChannelState *channel() const;
    // What the tooltip tells about the panel, as it stands now.
    PanelStatus status() const;
    // The driver of the channel shown, to which the panel's slots hand their lines.
    ChannelDriver *channelDriver() const { return cycle; }

private slots:
    void checkAlert(double v);
    void sendAlert();
    void kovraIsReady(Kovra *s);
    void changedIsBusy(const SMsg &msg);
    void ansGetValue(const SMsg &msg);
    void askEmitAlertLevel(const SMsg &msg);

private:
    void showAlarmMarks();

    AlarmActions::Signer signer;
    int shelveHours = 8;
    QLabel *priorityMark = nullptr; // the current alarm level's priority symbol
    QLabel *suppressedMark = nullptr; // "Shelved until 03:15", "Out of service"
    void build();
    // The level's name and its priority's mark as wide as the table's widest, whatever shows.
    void fitLevelHeader(const AlertLevelTable *table);
    void showFindings();

    Channel *model;
    ChannelDriver *cycle;
};
