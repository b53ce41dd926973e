#include "DisplayRig.h"
#include "Levels.h"
#include "PaintCounter.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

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

QTEST_MAIN(FrameClockTest)
#include "tst_frameclock.moc"
