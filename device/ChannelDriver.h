#pragma once

#include <QObject>
#include <QString>

class Channel;
class Kovra;
class SMsg;
struct AlertLevelTable;
struct ModuleConfig;

// The measuring cycle of one channel, without any view: it sets the counter up through the
// driver node once the connection is ready (as the parent module), asks for the value once
// the device is no longer busy, takes the value into its channel's state, starts the next
// count, asks "IsBusy" again when a parent's value is overdue, and reports level alerts to
// "System" (on entering a level that asks for it, on each blink tick of an "EventWCycle"
// level, and on "EmitAlertLevel"). Error answers are noted in the state, never taken as
// values. Every line it is handed comes from the client: the connection's and the alert
// requests' signals directly, busy reports and answers through a ChannelRouter.
class ChannelDriver : public QObject
{
    Q_OBJECT

public:
    // The channel must outlive the driver.
    explicit ChannelDriver(Channel *channel, QObject *parent = nullptr);

    // Connects the client's connection and alert-request signals; a null client is ignored.
    void setKovra(Kovra *kovra);
    // The module's settings: the channel's identity, and the monitor cycle of its counts.
    void configure(const ModuleConfig &module);
    // The level table shared by every channel.
    void setLevelTable(const AlertLevelTable *table);
    // Whether the first value after each set-up is to be passed over: its counter was reset
    // by a parent module during the set-up, so it counted nothing.
    void setSkipsResetReading(bool skips) { skipsResetReading = skips; }

    Channel *channel() const { return model; }

    // Marks the value stale while not logged in or when it is older than staleAfterMs, and
    // lets a parent ask "IsBusy" again once valueTimeoutMs have passed without a value (0
    // turns either off).
    void review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs);

    // The lines, as the client hands them over.
    void connectionReady();
    void busyReported(const SMsg &msg);
    void valueAnswered(const SMsg &msg);
    // Any other answer from the driver or the channel: only an error answer matters.
    void otherAnswered(const SMsg &msg);
    // Reports the level of the raw value v when it changes and asks to be heard.
    void checkAlert(double v);
    // Sends the stored level alert to "System".
    void sendAlert();

private:
    void send(const QString &receiver, const QString &command, const QString &params = QString());
    void startNextCount();
    void alertOnLevel(int level, bool activates, double x);
    void noteError(const SMsg &msg);

    Channel *const model;
    Kovra *kovra = nullptr;
    int monitorCycle = 0;
    bool busy = false;
    bool skipsResetReading = false;
    bool skippingReading = false;
};
