#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

class QWidget;

// The window's one clock for its displays. A display that has something new to show marks
// itself, and at the next frame the marked displays are repainted in one pass: the clock runs
// only while something is marked or blinks, at most one frame per frameIntervalMs, and the
// first mark after a quiet spell is painted at once.
//
// A frame takes only as many displays as paint within paintBudgetNs, on the paint times that
// the displays report; the rest wait for the next frame, the oldest marks first, so that no
// frame holds the event loop for long however many displays have news.
//
// Blinks are counted from the clock's start: a level that blinks with period p shows its first
// colour while (elapsed / p) is even and its second while it is odd, so every display in one
// level changes colour at the same moment. The displays that blink are kept by period, and a
// frame looks at each period once, not at each display.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    // At most 60 frames a second, and a value on screen within 20 ms of its mark.
    static constexpr int frameIntervalMs = 17;
    // What the paints of one frame may take; Qt's own repaint around them comes on top.
    static constexpr qint64 paintBudgetNs = 6'000'000;

    explicit FrameClock(QObject *parent = nullptr);

    // Milliseconds since the clock started; tests may drive the clock by hand.
    qint64 now() const;
    void setTimeSource(std::function<qint64()> source);

    void mark(QWidget *display);
    // A display whose colour alternates with this period (0: it does not blink); the clock
    // marks it at each change of phase.
    void setBlinking(QWidget *display, int periodMs);
    void forget(QWidget *display);
    // A display tells how long its paint took.
    void painted(qint64 nanoseconds);

    // 0 or 1: the phase of a blink of this period at this moment.
    int phase(int periodMs) const;

    // How many frames have been drawn, and how many displays wait for one, for tests and
    // benchmarks.
    quint64 frames() const { return frameCount; }
    int waiting() const { return int(queue.size() - queueHead); }
    // How many displays the next frame repaints at most, on the paint times reported so far.
    int displaysPerFrame() const;

public slots:
    // Repaints the displays marked first, as many as the budget allows, and marks every
    // blinking one whose phase has changed.
    void frame();

private:
    struct Display
    {
        bool marked = false;
        int blinkPeriodMs = 0;
        int blinkIndex = -1; // in its period's list
    };
    struct BlinkPeriod
    {
        std::vector<QWidget *> displays;
        int shownPhase = 0;
    };

    Display &known(QWidget *display);
    void stopBlinking(Display &entry);
    void schedule();

    QElapsedTimer started;
    std::function<qint64()> timeSource;
    QTimer timer;
    // Every display the clock knows of; an entry is made once, at a display's first mark.
    QHash<QWidget *, Display> displays;
    // The marked displays in the order of their marks; those before queueHead are painted.
    std::vector<QWidget *> queue;
    size_t queueHead = 0;
    // Whether the timer runs for the marked displays: then it fires no later than their frame.
    bool markedFrameDue = false;
    std::map<int, BlinkPeriod> blinking;
    qint64 lastFrame = -frameIntervalMs;
    quint64 frameCount = 0;
    // The mean paint time of a display, reported by the displays; 0 until the first.
    double meanPaintNs = 0.0;
};
