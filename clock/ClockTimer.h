#pragma once

#include <QObject>
#include <QTimer>

class Clock;

// A timer on a Clock, with the part of QTimer's interface that the monitor uses. On the real
// clock it is a QTimer; on a test's clock it fires when the test advances the time past it.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit ClockTimer(Clock *clock, QObject *parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { intervalMs = ms; }
    int interval() const { return intervalMs; }
    void setSingleShot(bool singleShot) { once = singleShot; }
    bool isSingleShot() const { return once; }
    void setTimerType(Qt::TimerType type) { timer.setTimerType(type); }

    // Starts, or starts again, with the interval (given, or set before).
    void start();
    void start(int ms);
    void stop();
    bool isActive() const;
    // Milliseconds until it fires; -1 while stopped.
    int remainingTime() const;

    // When it fires next, on its clock's monotonic count; meaningful while active.
    qint64 dueAt() const { return dueMs; }

signals:
    void timeout();

private:
    friend class ManualClock;
    // Fired by a test's clock, which has set its time to dueAt().
    void fire();

    Clock *const clock;
    QTimer timer;
    int intervalMs = 0;
    bool once = false;
    bool active = false;
    qint64 dueMs = 0;
};
