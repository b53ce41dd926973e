#pragma once

#include "clock/Clock.h"
#include "clock/ClockTimer.h"
#include "config/SupervisionConfig.h"

#include <QObject>
#include <QVector>

class ChannelDriver;

// The session's one timer over every channel's value: once a second each channel's driver
// checks the age of its value and, as a parent, whether its device needs asking again. A
// change of the connection reaches all channels at once, without waiting for the timer.
class ValueWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int reviewIntervalMs = 1000;

    // The drivers are the session's: it removes them first, in its destructor, when no event
    // can reach the watch any more.
    ValueWatch(const QVector<ChannelDriver *> &drivers, const SupervisionConfig &config,
               Clock *clock = Clock::system(), QObject *parent = nullptr);

    void setConnection(bool loggedIn, const QString &state);

    // "logged in, no values for 12 s" once no channel has had a value for "Stale After" while
    // logged in: the server took the login and then fell silent. Empty otherwise.
    const QString &silence() const { return silent; }

signals:
    void silenceChanged();

private:
    void review();

    const QVector<ChannelDriver *> drivers;
    const SupervisionConfig config;
    Clock *const clock;
    bool loggedIn = false;
    QString silent;
    ClockTimer timer;
};
