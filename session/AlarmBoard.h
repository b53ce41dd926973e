#pragma once

#include "channel/AlarmEvent.h"
#include "channel/AlarmFlood.h"
#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "config/AlarmConfig.h"
#include "session/OperatorIdentity.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>

class AlarmJournal;
class Channel;
class Clock;

// The alarms of every channel at once: each change as a journal row, with the priority and
// who acted from where; which are unacknowledged, in the order of their urgency (priority,
// then newest first), for the window's title and status line and for the sounds; the flood
// across channels and the first alarm out; and the operator's actions on them, signed with
// the operator's name and host.
class AlarmBoard : public QObject
{
    Q_OBJECT

public:
    // The channels are the session's and outlive the board; acknowledgements are dated on
    // `clock`.
    AlarmBoard(const QVector<Channel *> &channels, Clock *clock,
               const AlarmConfig &config = AlarmConfig(), QObject *parent = nullptr);

    // The order of urgency: unacknowledged first, then the most urgent priority, then the
    // newest.
    static bool moreUrgent(const Channel *a, const Channel *b);

    int unacknowledgedCount() const;
    // "Ramp Alarm 14:02:11, Sine High 14:03:00": module, latched level and time of entry of
    // each unacknowledged alarm, the most urgent first; empty while there is none.
    QString summary() const;
    // The names of the levels whose sounds the unacknowledged alarms ask for: those of the
    // most urgent priority among them; during a flood, none of priority 3 or 4.
    QSet<QString> soundingLevels() const;
    // The channels whose alarm is not Normal.
    QVector<const Channel *> active() const;
    // The channel whose alarm was raised while no other stood, while it stands; or null.
    const Channel *firstOut() const { return first; }
    bool flooding() const { return flood.flooding(); }
    // New unacknowledged alarms raised since the start, by the priority of the level that
    // raised them: [0] is priority 1.
    const std::array<quint64, 4> &raisedByPriority() const { return raisedCounts; }
    // "alarm flood: 23 in 10 min" during a flood; empty otherwise.
    QString floodText() const { return flood.text(); }
    const AlarmConfig &config() const { return bounds; }

    OperatorIdentity &identity() { return who; }
    const OperatorIdentity &identity() const { return who; }
    // Signed with the operator's name and host.
    AlarmAction action(const QString &comment = QString()) const;

    void acknowledge(Channel *channel, const QString &comment = QString());
    // For at most Max Shelve hours; a reason is required.
    void shelve(Channel *channel, qint64 durationMs, const QString &reason);
    void unshelve(Channel *channel);
    void takeOutOfService(Channel *channel, const QString &reason);
    void returnToService(Channel *channel);
    // A row of the monitor's own: started, stopped, its connection lost or restored, the
    // sounds silenced.
    void note(AlarmEvent::Kind kind);
    // The alarms that the journal's rows (newest first, from a former run) leave
    // unacknowledged come back as Returned unacknowledged, with their level and time of entry.
    void restore(const AlarmJournal &journal);

public slots:
    void acknowledgeAll();

signals:
    // An alarm changed somewhere, or the monitor noted something: first the row, then the
    // change.
    void happened(const AlarmEvent &event);
    void changed();
    // A new unacknowledged alarm was raised.
    void raised(const Channel *channel);

private:
    void record(const Channel *channel, const AlarmChange &change);
    void followFlood(AlarmFlood::Change change);
    void reviewFlood();
    AlarmEvent row(AlarmEvent::Kind kind) const;
    QVector<const Channel *> unacknowledged() const;

    const QVector<Channel *> channels;
    const Clock *clock;
    const AlarmConfig bounds;
    OperatorIdentity who;
    AlarmFlood flood;
    ClockTimer floodReview;
    const Channel *first = nullptr;
    std::array<quint64, 4> raisedCounts {};
};
