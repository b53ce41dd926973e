#pragma once

#include "Clock.h"
#include "ui_aIC.h"

#include <QString>
#include <QWidget>

class ChannelState;
class FrameClock;
class Kovra;
class SMsg;
struct AlertLevelTable;
struct ModuleConfig;
struct PanelStatus;

// One channel panel: the module's name over its value display. It drives the counter's
// measuring cycle through the driver node, takes its channel's values into the channel's
// state, of which the display is a view, and reports level alerts to "System". All of its
// work happens in slots, called by the client's signals and its router and by the state.
class aIC : public QWidget, private Ui_aIC
{
    Q_OBJECT

public:
    // The panel's ages, blink and times run on `clock`.
    explicit aIC(Clock *clock = Clock::system());

    // Connects the client's connection and alert-request signals to this panel's slots; a null
    // client is ignored. Busy reports and value answers reach the panel through a
    // PanelRouter, which offers each line only to the panels it concerns.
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
    void setSkipsResetReading(bool skips) { skipsResetReading = skips; }
    // The channel keeps its values of the last `hours` for its trend window.
    void keepHistory(int hours);
    // What the configuration check found in the module's section: a small mark beside the
    // names, with the findings in its tooltip; none for an empty list.
    void setConfigFindings(const QStringList &findings);
    // Acknowledges the channel's alarm, if one is unacknowledged.
    void acknowledge();
    // The client's connection state in words, as the window shows it.
    void setConnectionState(const QString &state);
    // Run by the window's one timer and on every change of the connection: marks the display
    // stale while not logged in or when the value is older than staleAfterMs, and lets a
    // parent panel ask "IsBusy" again once valueTimeoutMs have passed without a value (0 turns
    // either off).
    void review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs);

    QString moduleName() const { return ModuleName->text(); }
    const QString &channelAddress() const { return chAddress; }
    // The module's "Unit": the channel's raw values are in it.
    const QString &unit() const { return rawUnit; }
    // The channel this panel drives: its values, level, blink, staleness and errors.
    const ChannelState *channel() const { return state; }
    // What the tooltip tells about the panel, as it stands now.
    PanelStatus status() const;

private slots:
    void checkAlert(double v);
    void sendAlert();
    void kovraIsReady(Kovra *s);
    void changedIsBusy(const SMsg &msg);
    void ansGetValue(const SMsg &msg);
    void askEmitAlertLevel(const SMsg &msg);

private:
    friend class PanelRouter;

    void send(const QString &receiver, const QString &command, const QString &params = QString());
    void startNextCount();
    // Reports the level that holds the display value x when it changes and asks to be heard.
    void alertOnLevel(double x);
    // Error answers ("Er: ...") are shown until the next good value, never taken as values.
    void answerOther(const SMsg &msg);
    void showError(const SMsg &msg);

    bool isParent = false;
    Kovra *kovra = nullptr;
    QString id;
    QString driver;
    QString ch;
    QString chAddress;
    QString type;
    double fullScale = 0.0;
    int monitorCycle = 0;
    bool busy = false;
    int alertLevel = 0;
    double alertValue = 0.0;

    QString connectionState;
    Clock *const clock;
    ChannelState *state;
    QString rawUnit;
    bool skipsResetReading = false;
    bool skippingReading = false;
};
