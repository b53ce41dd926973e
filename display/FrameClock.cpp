#include "display/FrameClock.h"

#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// How much of the last paint time the mean takes: a few frames follow a change of size.
constexpr double paintTimeWeight = 1.0 / 16;

} // namespace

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
// only joins it. A display that waits already keeps its place.
void FrameClock::mark(QWidget *display)
{
    Display &entry = known(display);
    if (entry.marked)
        return;
    entry.marked = true;
    queue.push_back(display);
    if (markedFrameDue)
        return;
    markedFrameDue = true;
    schedule();
}

void FrameClock::setBlinking(QWidget *display, int periodMs)
{
    Display &entry = known(display);
    periodMs = std::max(periodMs, 0);
    if (entry.blinkPeriodMs == periodMs)
        return;
    stopBlinking(entry);
    if (periodMs == 0)
        return;
    auto [found, made] = blinking.try_emplace(periodMs);
    if (made)
        found->second.shownPhase = phase(periodMs);
    entry.blinkPeriodMs = periodMs;
    entry.blinkIndex = int(found->second.displays.size());
    found->second.displays.push_back(display);
    if (made)
        schedule();
}

// A display's entry, made at its first mark. The painted front of the queue goes once it is
// as long as the part that waits, so the queue never holds more than twice the displays: its
// storage is taken here, and a mark takes none.
FrameClock::Display &FrameClock::known(QWidget *display)
{
    auto found = displays.find(display);
    if (found != displays.end())
        return *found;
    queue.reserve(2 * size_t(displays.size() + 1));
    return *displays.insert(display, Display());
}

// Out of its period's list in one step: the last of the list takes its place.
void FrameClock::stopBlinking(Display &entry)
{
    if (entry.blinkPeriodMs == 0)
        return;
    const auto period = blinking.find(entry.blinkPeriodMs);
    std::vector<QWidget *> &list = period->second.displays;
    QWidget *moved = list.back();
    list[size_t(entry.blinkIndex)] = moved;
    displays[moved].blinkIndex = entry.blinkIndex;
    list.pop_back();
    if (list.empty())
        blinking.erase(period);
    entry.blinkPeriodMs = 0;
    entry.blinkIndex = -1;
}

void FrameClock::forget(QWidget *display)
{
    const auto found = displays.find(display);
    if (found == displays.end())
        return;
    stopBlinking(*found);
    if (found->marked) {
        const auto waitingFrom = queue.begin() + std::ptrdiff_t(queueHead);
        queue.erase(std::remove(waitingFrom, queue.end(), display), queue.end());
    }
    displays.erase(found);
}

void FrameClock::painted(qint64 nanoseconds)
{
    meanPaintNs = meanPaintNs == 0.0
        ? double(nanoseconds)
        : meanPaintNs + (double(nanoseconds) - meanPaintNs) * paintTimeWeight;
}

int FrameClock::displaysPerFrame() const
{
    if (meanPaintNs <= 0.0)
        return std::numeric_limits<int>::max();
    return std::max(1, int(double(paintBudgetNs) / meanPaintNs));
}

int FrameClock::phase(int periodMs) const
{
    return periodMs > 0 ? int(now() / periodMs % 2) : 0;
}

void FrameClock::frame()
{
    timer.stop();
    lastFrame = now();
    ++frameCount;
    // The marks of the blinks join this frame; it schedules the next one itself, at its end.
    markedFrameDue = true;
    for (auto &[periodMs, period] : blinking) {
        const int shown = phase(periodMs);
        if (shown == period.shownPhase)
            continue;
        period.shownPhase = shown;
        for (QWidget *display : period.displays)
            mark(display);
    }
    // A repaint may mark a display again: it goes to the back of the queue, for a later frame.
    const size_t end
        = queueHead + std::min<size_t>(queue.size() - queueHead, size_t(displaysPerFrame()));
    for (size_t index = queueHead; index < end; ++index) {
        QWidget *display = queue[index];
        displays[display].marked = false;
        display->update();
    }
    queueHead = end;
    if (queueHead == queue.size()) {
        queue.clear();
        queueHead = 0;
    } else if (queueHead >= queue.size() - queueHead) {
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(queueHead));
        queueHead = 0;
    }
    markedFrameDue = waiting() > 0;
    schedule();
}

// The next frame comes when a marked display waits or a blink changes phase, and never
// sooner than one frame after the last.
void FrameClock::schedule()
{
    const qint64 at = now();
    qint64 next = std::numeric_limits<qint64>::max();
    if (waiting() > 0)
        next = at;
    for (const auto &period : blinking)
        next = std::min(next, (at / period.first + 1) * period.first);
    if (next == std::numeric_limits<qint64>::max()) {
        timer.stop();
        return;
    }
    next = std::max(next, lastFrame + frameIntervalMs);
    const int wait = int(std::max<qint64>(next - at, 0));
    if (!timer.isActive() || timer.remainingTime() > wait)
        timer.start(wait);
}
