#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class aIC;

// The alarms of every channel at once: how many are unacknowledged and which, most recent
// first, for the window's title and status line; and acknowledging them all.
class AlarmBoard : public QObject
{
    Q_OBJECT

public:
    // The panels are the session's and outlive the board.
    explicit AlarmBoard(const QVector<aIC *> &panels, QObject *parent = nullptr);

    int unacknowledgedCount() const;
    // "Ramp Alarm 14:02:11, Sine High 14:03:00": module, level and time of entry of each
    // unacknowledged alarm, the most recent first; empty while there is none.
    QString summary() const;

public slots:
    void acknowledgeAll();

signals:
    // An alarm was raised, left or acknowledged somewhere.
    void changed();

private:
    QVector<const aIC *> unacknowledged() const;

    const QVector<aIC *> panels;
};
