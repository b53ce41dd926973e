#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class QWidget;

// The window's one clock for its displays. A display that has something new to show marks
// itself, and at the next frame every marked display is repainted in one pass: the clock runs
// only while something is marked or blinks, at most one frame per frameIntervalMs, and the
// first mark after a quiet spell is painted at once.
//
// Blinks are counted from the clock's start: a level that blinks with period p shows its first
// colour while (elapsed / p) is even and its second while it is odd, so every display in one
// level changes colour at the same moment.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    // At most 60 frames a second, and a value on screen within 20 ms of its mark.
    static constexpr int frameIntervalMs = 17;

    explicit FrameClock(QObject *parent = nullptr);

    // Milliseconds since the clock started; tests may drive the clock by hand.
    qint64 now() const;
    void setTimeSource(std::function<qint64()> source);

    void mark(QWidget *display);
    // A display whose colour alternates with this period (0: it does not blink); the clock
    // marks it at each change of phase.
    void setBlinking(QWidget *display, int periodMs);
    void forget(QWidget *display);

    // 0 or 1: the phase of a blink of this period at this moment.
    int phase(int periodMs) const;

    // How many frames have been drawn, for tests and benchmarks.
    quint64 frames() const { return frameCount; }

public slots:
    // Repaints every marked display now, and every blinking one whose phase has changed.
    void frame();

private:
    struct Blink
    {
        int periodMs;
        int shownPhase;
    };

    void schedule();

    QElapsedTimer started;
    std::function<qint64()> timeSource;
    QTimer timer;
    QSet<QWidget *> marked;
    // Whether the timer runs for the marked displays: then it fires no later than their frame.
    bool markedFrameDue = false;
    QHash<QWidget *, Blink> blinking;
    qint64 lastFrame = -frameIntervalMs;
    quint64 frameCount = 0;
};
