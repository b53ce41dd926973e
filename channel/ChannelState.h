#pragma once

#include "channel/ChannelAlarm.h"
#include "channel/TakenValue.h"
#include "channel/ValueAge.h"
#include "channel/ValueTrail.h"
#include "history/HistoryRecords.h"

#include <QObject>
#include <QString>

class ChannelHistory;
class Clock;
class ClockTimer;
struct AlertLevel;
struct AlertLevelTable;

// One channel as the monitor knows it: the last value (as the channel sent it, as a number,
// on the display scale where full scale reads 10, and when it came) with the values before
// it, the alert level that holds it and that level's blink, and whether the value is stale or
// the channel's last answer was an error. Its driver fills it; its display is a view of it,
// and whatever else wants to know about the channel reads it here. Each value is scaled once
// and its level looked up once.
//
// The blink timer here is the one the server hears: while the level matched last blinks it
// ticks at that level's period and, when the level asks for it, emits alert() on each tick,
// which the driver reports to "System". What the screen shows of a blink follows the window's
// clock instead, so that every display in one level changes colour at the same moment.
class ChannelState : public QObject
{
    Q_OBJECT

public:
    static constexpr int historyCapacity = ValueTrail::capacity;

    // The channel's one alarm (see ChannelAlarm): a value in an alarm level (one that blinks
    // or has a priority) raises it, and it stays unacknowledged until someone acknowledges
    // it: latched at its worst level, it outlasts the value's stay in the level.
    // Acknowledging, shelving and the service changes touch only the alarm, never the level,
    // its blink on the wire or its level alerts.
    using Alarm = ChannelAlarm;

    // The level alert that went to "System" last: its level (0 before the first) and the
    // display value that raised it. A request and each blink tick of an "EventWCycle" level
    // send it again, whatever the value has done since.
    struct LevelAlert
    {
        int level = 0;
        double value = 0.0;
    };

    explicit ChannelState(QObject *parent = nullptr);
    // The blink and the ages run on `clock`; the constructor above takes the system's.
    explicit ChannelState(Clock *clock, QObject *parent = nullptr);
    // What its times and blink run on.
    Clock *timeSource() const { return clock; }

    void setFullScale(double fullScale);
    void setModuleId(const QString &id);
    // The table is shared by every channel and not owned; it must outlive the state.
    void setLevelTable(const AlertLevelTable *table);
    double fullScale() const { return scale; }
    const QString &moduleId() const { return id; }
    const AlertLevelTable *levelTable() const { return levels; }

    // A raw value on the display scale: divided by the full scale first, then times 10.
    double normalised(double raw) const { return raw / scale * 10.0; }

    // Takes one value as the channel sent it (`rawText`, read as `raw`) at `arrivalMs`
    // (milliseconds since the epoch): normalised, its level looked up (which starts or stops
    // the blink), kept, and announced through taken(). It is current again from now on.
    void pushValue(const QString &rawText, double raw, qint64 arrivalMs);
    // The number of the first level that holds the normalised value v, or 0 when none does.
    // A match writes the level's EventOnActivated through eventOnActivated and starts or
    // stops the blink; no match leaves all of that as it was. The value just taken is not
    // looked up again.
    int lookupLevel(double v, bool *eventOnActivated);

    bool hasValue() const { return !trail.isEmpty(); }
    // The last value on the display scale; 0 before the first.
    double displayValue() const { return value; }
    // The level that holds the last value, or null (none does, or there is no value yet).
    const AlertLevel *level() const { return matched; }
    // The values behind the trace, oldest first.
    const ValueTrail &history() const { return trail; }
    // From now on keeps the values of the last `hours` for the channel's trend.
    void keepHistory(int hours);
    // The values of the last hours, with the gaps between them; null until keepHistory.
    ChannelHistory *keptHistory() const { return longHistory; }
    // The value shown is no longer current, for this reason: the kept history has a gap
    // from now until the next value.
    void markGap(GapReason reason);
    const TakenValue *last() const { return trail.last(); }

    // The wire's blink: whether it runs, and its phase (0: the level's Color, 1: its Color2).
    bool blinking() const;
    int blinkPhase() const { return phase; }
    int blinkInterval() const;

    // Why the value shown may no longer be the channel's ("disconnected", "12 s old");
    // empty while it is current.
    const QString &staleReason() const { return stale; }
    void setStaleReason(const QString &reason);
    // The last error answer about this channel with the command it answers; empty once a
    // good value has come.
    const QString &errorText() const { return error; }
    void setErrorText(const QString &text);
    // An error answer, or an answer that holds no value: shown, and counted.
    void noteErrorAnswer(const QString &text);

    // What the channel has done since the start: values taken, level alerts that went to the
    // server, error answers and unreadable values received.
    quint64 valuesTaken() const { return trail.takenCount(); }
    quint64 levelAlertsSent() const { return alertsSent; }
    quint64 errorAnswers() const { return errorsSeen; }

    const LevelAlert &levelAlert() const { return lastAlert; }
    // A value raised a level alert: it is the one sent from now on.
    void raiseLevelAlert(int level, double value) { lastAlert = LevelAlert { level, value }; }
    // The level alert was sent and the client took it, so the server hears it.
    void countLevelAlert() { ++alertsSent; }

    const Alarm &alarm() const { return alarmState; }
    // Acknowledges an unacknowledged alarm; anything else is left as it is.
    void acknowledge(const AlarmAction &by = AlarmAction());
    // Sets the alarm aside for durationMs (a reason, by.comment, is required); it comes back
    // by itself at the end.
    void shelve(qint64 durationMs, const AlarmAction &by);
    void unshelve(const AlarmAction &by);
    void takeOutOfService(const AlarmAction &by);
    void returnToService(const AlarmAction &by);
    // See ChannelAlarm::restoreLatch.
    void restoreAlarm(const AlertLevel *level, qint64 enteredMs);

    // Ages on the clock's monotonic count: when the value came and the connection
    // was last logged in, for staleness and the watchdog.
    ValueAge &age() { return ages; }
    const ValueAge &age() const { return ages; }

signals:
    // A blink tick of a level that asks for an alert at each blink.
    void alert();
    // Something a view shows has changed: the value, its level, the stale reason, the error.
    void changed();
    void taken(const TakenValue &value);
    // The alarm changed: entered, changed, left, acknowledged, shelved and so on.
    void alarmChanged(const AlarmChange &change);

private slots:
    void alarmCycle();

private:
    const AlertLevel *find(double v) const;
    void follow(const AlertLevel &match);
    void tell(const ChannelAlarm::Changes &changes);
    void reviewAlarm();

    Clock *const clock;
    int phase = 0;
    ClockTimer *blinkTimer;
    double scale = 1000000.0;
    double value = 0.0;
    QString id;
    const AlertLevelTable *levels = nullptr;
    ValueTrail trail;
    bool alertOnCycle = false;
    const AlertLevel *matched = nullptr;
    QString stale;
    QString error;
    ValueAge ages;
    Alarm alarmState;
    ClockTimer *shelfTimer; // the end of a shelving
    ChannelHistory *longHistory = nullptr;
    LevelAlert lastAlert;
    quint64 alertsSent = 0;
    quint64 errorsSeen = 0;
};
