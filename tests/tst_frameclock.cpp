#include "DisplayRig.h"
#include "Levels.h"
#include "PaintCounter.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Heap allocations made while counting, by every operator new of the program.
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocations { 0 };

} // namespace

void *operator new(std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

// Plain widgets in one shown window, each with its paints counted, on a clock whose time the
// test sets.
struct ShownWidgets
{
    explicit ShownWidgets(int count)
    {
        clock.setTimeSource([this] { return nowMs; });
        for (int i = 0; i < count; ++i) {
            auto *widget = new QWidget(&window);
            widget->setGeometry(i % 10 * 12, i / 10 * 12, 10, 10);
            counters.push_back(std::make_unique<PaintCounter>(widget));
            widgets.append(widget);
        }
        window.resize(130, 130);
        window.show();
    }
    // The widgets painted since the last call, after the event loop has had its turn.
    QVector<int> painted()
    {
        QCoreApplication::processEvents();
        QVector<int> which;
        for (int i = 0; i < widgets.size(); ++i) {
            if (counters[size_t(i)]->paints > 0)
                which.append(i);
            counters[size_t(i)]->paints = 0;
        }
        return which;
    }

    qint64 nowMs = 1000;
    FrameClock clock;
    QWidget window;
    QVector<QWidget *> widgets;
    std::vector<std::unique_ptr<PaintCounter>> counters;
};

QVector<int> range(int from, int to)
{
    QVector<int> numbers;
    for (int i = from; i < to; ++i)
        numbers.append(i);
    return numbers;
}

// A shown display on the real clock of the window.
struct ShownDisplay
{
    ShownDisplay()
    {
        channel.setFullScale(10.0);
        channel.setLevelTable(&table);
        widget.setChannel(&channel);
        widget.setFrameClock(&clock);
        widget.resize(177, 70);
        widget.show();
    }
    void push(double v) { channel.pushValue(QString::number(v), v, 0); }

    AlertLevelTable table;
    ChannelState channel;
    FrameClock clock;
    aICDisp widget;
};

} // namespace

// The window's one clock: values mark their display, one frame repaints every marked display.
class FrameClockTest : public QObject
{
    Q_OBJECT

private slots:
    void valuesWithinAFramePaintOnce();
    void aValueAfterAQuietSpellIsShownAtOnce();
    void atMostOneFramePerInterval();
    void idleWhenNothingIsMarked();
    void aValueWhileABlinkIsFarOffIsShownAtTheNextFrame();
    void aFrameTakesWhatItsBudgetAllowsOldestFirst();
    void aBlinkMarksTheDisplaysOfItsPeriodOnly();
    void marksAllocateNothing();
};

void FrameClockTest::valuesWithinAFramePaintOnce()
{
    ShownDisplay display;
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    QTest::qWait(50);
    PaintCounter counter(&display.widget);
    const quint64 framesBefore = display.clock.frames();
    for (int i = 0; i < 50; ++i)
        display.push(i % 10);
    QTRY_COMPARE(counter.paints, 1);
    QTest::qWait(3 * FrameClock::frameIntervalMs);
    QCOMPARE(counter.paints, 1);
    QCOMPARE(display.clock.frames(), framesBefore + 1);
}

// Nothing waits for a frame boundary when the last frame is long past: the frame runs at the
// next pass of the event loop, and the paint at the one after it.
void FrameClockTest::aValueAfterAQuietSpellIsShownAtOnce()
{
    ShownDisplay display;
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    QTest::qWait(50);
    PaintCounter counter(&display.widget);
    display.push(5);
    for (int pass = 0; pass < 3 && counter.paints == 0; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);
}

// However often values come, frames are at least frameIntervalMs apart: at most 60 a second.
void FrameClockTest::atMostOneFramePerInterval()
{
    ShownDisplay display;
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    const quint64 framesBefore = display.clock.frames();
    QElapsedTimer running;
    running.start();
    constexpr int spellMs = 400;
    for (int i = 0; i < 100000 && running.elapsed() < spellMs; ++i) {
        display.push(i % 10);
        QCoreApplication::processEvents();
    }
    const quint64 frames = display.clock.frames() - framesBefore;
    QVERIFY2(frames <= quint64(running.elapsed() / FrameClock::frameIntervalMs + 1),
             qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames).arg(running.elapsed())));
    QVERIFY(frames >= 2);
}

void FrameClockTest::idleWhenNothingIsMarked()
{
    ShownDisplay display;
    display.push(5);
    QTRY_VERIFY(display.clock.frames() >= 1);
    const quint64 frames = display.clock.frames();
    QTest::qWait(5 * FrameClock::frameIntervalMs);
    QCOMPARE(display.clock.frames(), frames);
}

// The clock's timer may be waiting for a blink seconds away: a value marked meanwhile, right
// after a frame, is shown at the next frame, not at the blink, and values that join it add no
// frame of their own.
void FrameClockTest::aValueWhileABlinkIsFarOffIsShownAtTheNextFrame()
{
    ShownDisplay display;
    display.table.levels = { blinkingLevel(0, 100, red, blue, 60000) };
    display.push(5);
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    QTest::qWait(50);
    PaintCounter counter(&display.widget);
    display.clock.frame();
    QCoreApplication::processEvents();
    const int paintsAfterFrame = counter.paints;
    const quint64 frames = display.clock.frames();
    for (int i = 0; i < 5; ++i)
        display.push(6 + i);
    QTRY_COMPARE_WITH_TIMEOUT(counter.paints, paintsAfterFrame + 1, 2000);
    QCOMPARE(display.clock.frames(), frames + 1);
}

// With paints of 1 ms, a frame takes six displays; the rest wait for the next frames in the
// order of their marks, and a display marked again while it waits keeps its place.
void FrameClockTest::aFrameTakesWhatItsBudgetAllowsOldestFirst()
{
    ShownWidgets shown(20);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    shown.painted();
    shown.clock.painted(1'000'000);
    QCOMPARE(shown.clock.displaysPerFrame(), 6);
    for (int i = 19; i >= 0; --i)
        shown.clock.mark(shown.widgets[i]);
    shown.clock.mark(shown.widgets[19]);
    QCOMPARE(shown.clock.waiting(), 20);

    shown.clock.frame();
    QCOMPARE(shown.painted(), range(14, 20));
    shown.clock.frame();
    QCOMPARE(shown.painted(), range(8, 14));
    shown.clock.frame();
    shown.clock.frame();
    QCOMPARE(shown.painted(), range(0, 8));
    QCOMPARE(shown.clock.waiting(), 0);
}

// A change of phase marks the displays of that period; a display that stops blinking, or
// moves to another period, leaves the others as they were.
void FrameClockTest::aBlinkMarksTheDisplaysOfItsPeriodOnly()
{
    ShownWidgets shown(4);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    shown.nowMs = 0;
    for (int i = 0; i < 3; ++i)
        shown.clock.setBlinking(shown.widgets[i], 500);
    shown.clock.setBlinking(shown.widgets[3], 700);
    shown.painted();

    shown.nowMs = 500;
    shown.clock.frame();
    QCOMPARE(shown.painted(), range(0, 3));
    shown.clock.setBlinking(shown.widgets[0], 0);
    shown.clock.setBlinking(shown.widgets[1], 700);
    shown.nowMs = 700;
    shown.clock.frame();
    QCOMPARE(shown.painted(), QVector<int>({ 1, 3 }));
    shown.nowMs = 1000;
    shown.clock.frame();
    QCOMPARE(shown.painted(), QVector<int>({ 2 }));
}

// Once a display is known, marking it takes nothing from the heap, however the marks and the
// frames follow each other (what Qt makes of an update is Qt's own).
void FrameClockTest::marksAllocateNothing()
{
    ShownWidgets shown(50);
    shown.clock.painted(1'000'000);
    for (QWidget *widget : qAsConst(shown.widgets))
        shown.clock.mark(widget);
    shown.clock.frame();
    allocations = 0;
    for (int round = 0; round < 100; ++round) {
        countingAllocations = true;
        for (QWidget *widget : qAsConst(shown.widgets))
            shown.clock.mark(widget);
        countingAllocations = false;
        shown.nowMs += FrameClock::frameIntervalMs;
        shown.clock.frame();
    }
    QCOMPARE(allocations.load(), 0);
}

QTEST_MAIN(FrameClockTest)
#include "tst_frameclock.moc"
