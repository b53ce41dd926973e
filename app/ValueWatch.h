#pragma once

#include "Clock.h"
#include "ClockTimer.h"
#include "SupervisionConfig.h"

#include <QObject>
#include <QVector>

class aIC;

// The window's one timer over every panel's value: once a second each panel checks the age
// of its value and, as a parent, whether its device needs asking again. A change of the
// connection reaches all panels at once, without waiting for the timer.
class ValueWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int reviewIntervalMs = 1000;

    // The panels are the window's: it removes them first, in its destructor, when no event can
    // reach the watch any more.
    ValueWatch(const QVector<aIC *> &panels, const SupervisionConfig &config,
               Clock *clock = Clock::system(), QObject *parent = nullptr);

    void setConnection(bool loggedIn, const QString &state);

    // "logged in, no values for 12 s" once no panel has had a value for "Stale After" while
    // logged in: the server took the login and then fell silent. Empty otherwise.
    const QString &silence() const { return silent; }

signals:
    void silenceChanged();

private:
    void review();

    const QVector<aIC *> panels;
    const SupervisionConfig config;
    Clock *const clock;
    bool loggedIn = false;
    QString silent;
    ClockTimer timer;
};
