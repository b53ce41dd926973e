#include "FrameClock.h"

#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

FrameClock::FrameClock(QObject *parent)
    : QObject(parent)
{
    started.start();
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % late, which at a frame's length would be a frame.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &FrameClock::frame);
}

qint64 FrameClock::now() const
{
    return timeSource ? timeSource() : started.elapsed();
}

void FrameClock::setTimeSource(std::function<qint64()> source)
{
    timeSource = std::move(source);
}

// Values come far more often than frames: once a frame is on its way for the marks, a mark
// only joins it.
void FrameClock::mark(QWidget *display)
{
    marked.insert(display);
    if (markedFrameDue)
        return;
    markedFrameDue = true;
    schedule();
}

void FrameClock::setBlinking(QWidget *display, int periodMs)
{
    if (periodMs <= 0) {
        blinking.remove(display);
        return;
    }
    auto found = blinking.find(display);
    if (found != blinking.end() && found->periodMs == periodMs)
        return;
    blinking.insert(display, Blink { periodMs, phase(periodMs) });
    schedule();
}

void FrameClock::forget(QWidget *display)
{
    marked.remove(display);
    blinking.remove(display);
}

int FrameClock::phase(int periodMs) const
{
    return periodMs > 0 ? int(now() / periodMs % 2) : 0;
}

void FrameClock::frame()
{
    timer.stop();
    markedFrameDue = false;
    lastFrame = now();
    ++frameCount;
    for (auto blink = blinking.begin(); blink != blinking.end(); ++blink) {
        const int shown = phase(blink->periodMs);
        if (shown != blink->shownPhase) {
            blink->shownPhase = shown;
            marked.insert(blink.key());
        }
    }
    // The set is taken first: a repaint may mark a display again for the next frame.
    const QSet<QWidget *> due = std::exchange(marked, {});
    for (QWidget *display : due)
        display->update();
    schedule();
}

// The next frame comes when a marked display waits or a blink changes phase, and never
// sooner than one frame after the last.
void FrameClock::schedule()
{
    const qint64 at = now();
    qint64 next = std::numeric_limits<qint64>::max();
    if (!marked.isEmpty())
        next = at;
    for (const Blink &blink : qAsConst(blinking))
        next = std::min(next, (at / blink.periodMs + 1) * blink.periodMs);
    if (next == std::numeric_limits<qint64>::max()) {
        timer.stop();
        return;
    }
    next = std::max(next, lastFrame + frameIntervalMs);
    const int wait = int(std::max<qint64>(next - at, 0));
    if (!timer.isActive() || timer.remainingTime() > wait)
        timer.start(wait);
}
