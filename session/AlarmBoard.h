#pragma once

#include "channel/AlarmEvent.h"
#include "channel/ChannelState.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

class Channel;
class Clock;

// The alarms of every channel at once: each entry, exit and acknowledgement as a journal row;
// how many are unacknowledged and which, most recent first, for the window's title and status
// line and for the sounds; and acknowledging them all.
class AlarmBoard : public QObject
{
    Q_OBJECT

public:
    // The channels are the session's and outlive the board; acknowledgements are dated on
    // `clock`.
    AlarmBoard(const QVector<Channel *> &channels, const Clock *clock, QObject *parent = nullptr);

    int unacknowledgedCount() const;
    // "Ramp Alarm 14:02:11, Sine High 14:03:00": module, level and time of entry of each
    // unacknowledged alarm, the most recent first; empty while there is none.
    QString summary() const;
    // The names of the levels of the unacknowledged alarms.
    QSet<QString> unacknowledgedLevels() const;

public slots:
    void acknowledgeAll();

signals:
    // An alarm was raised, left or acknowledged somewhere: first the row, then the change.
    void happened(const AlarmEvent &event);
    void changed();

private:
    void record(const Channel *channel, AlarmEvent::Kind kind, qint64 atMs);
    QVector<const Channel *> unacknowledged() const;

    const QVector<Channel *> channels;
    const Clock *clock;
};
