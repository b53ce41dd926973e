/*
 * Drives timers against a clock that moves when a test calls advance, and once against the system
 * clock. The tests start timers, move the clock, then compare the timeouts seen with the two times
 * it keeps: a monotonic one that counts from zero and a wall time that can be set. The last test
 * waits in real time and so needs a running event loop.
 */
#include "clock/ClockTimer.h"
#include "clock/ManualClock.h"

#include <QSignalSpy>
#include <QtTest>

// The test clock fires each timer at its own moment and in order, so that a part built on it
// sees minutes pass exactly as it would on the real clock.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void timersFireInOrderAtTheirOwnTime();
    void repeatingTimerFiresOncePerInterval_data();
    void repeatingTimerFiresOncePerInterval();
    void stoppedOrRestartedTimer();
    void wallTimeJumpsAloneWhenSet();
    void realClockFiresThroughTheEventLoop();
};

void TestClock::timersFireInOrderAtTheirOwnTime()
{
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
    ClockTimer late(&clock);
    ClockTimer early(&clock);
    late.setSingleShot(true);
    early.setSingleShot(true);
    QVector<QPair<QString, qint64>> fired;
    connect(&late, &ClockTimer::timeout, this, [&] {
        fired.append({ QStringLiteral("late"), clock.monotonicMs() });
    });
    connect(&early, &ClockTimer::timeout, this, [&] {
        fired.append({ QStringLiteral("early"), clock.monotonicMs() });
        // A timer started from inside another fires within the same advance when it is due.
        late.start(100);
    });
    // Both delays count from monotonic time 0. The restart inside early's slot at 300 replaces the
    // 5000 still pending, so late fires at 300 + 100 = 400, inside the 1000 advanced below.
    late.start(5000);
    early.start(300);
    QCOMPARE(late.remainingTime(), 5000);

    clock.advance(1000);
    const QVector<QPair<QString, qint64>> expected
        = { { QStringLiteral("early"), 300 }, { QStringLiteral("late"), 400 } };
    QCOMPARE(fired, expected);
    QCOMPARE(clock.monotonicMs(), 1000);
    QCOMPARE(clock.wallMs(), 1'001'000);
    QVERIFY(!late.isActive());
    QCOMPARE(clock.activeTimers(), 0);
}

void TestClock::repeatingTimerFiresOncePerInterval_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<qint64>("advanceMs");
    QTest::addColumn<int>("firings");
    QTest::newRow("exactly due") << 1000 << qint64(3000) << 3;
    QTest::newRow("between firings") << 1000 << qint64(3999) << 3;
    QTest::newRow("not yet due") << 1000 << qint64(999) << 0;
    // Fires at 0, 1, 2, 3, 4 and 5 ms, so six times. Without the step of one millisecond, advance
    // would never get past the first moment.
    QTest::newRow("no interval: at once, then once per millisecond") << 0 << qint64(5) << 6;
}

void TestClock::repeatingTimerFiresOncePerInterval()
{
    QFETCH(int, intervalMs);
    QFETCH(qint64, advanceMs);
    QFETCH(int, firings);
    ManualClock clock;
    ClockTimer timer(&clock);
    timer.setInterval(intervalMs);
    QSignalSpy spy(&timer, &ClockTimer::timeout);
    timer.start();
    clock.advance(advanceMs);
    QCOMPARE(spy.count(), firings);
    QVERIFY(timer.isActive());
}

void TestClock::stoppedOrRestartedTimer()
{
    ManualClock clock;
    ClockTimer timer(&clock);
    timer.setSingleShot(true);
    QSignalSpy spy(&timer, &ClockTimer::timeout);
    timer.start(1000);
    clock.advance(600);
    // Started again, it counts from now.
    timer.start(1000);
    clock.advance(600);
    QCOMPARE(spy.count(), 0);
    // The restart at 600 moved the due time to 1600 and the clock now stands at 1200, so 400 are
    // left.
    QCOMPARE(timer.remainingTime(), 400);
    timer.stop();
    QCOMPARE(timer.remainingTime(), -1);
    clock.advance(10'000);
    QCOMPARE(spy.count(), 0);
}

void TestClock::wallTimeJumpsAloneWhenSet()
{
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(50'000));
    clock.advance(2000);
    // Sets the wall time back from 52'000; the monotonic time must stay at 2000, or running timers
    // would be upset by a corrected date.
    clock.setWallTime(QDateTime::fromMSecsSinceEpoch(10'000));
    QCOMPARE(clock.wallMs(), 10'000);
    QCOMPARE(clock.monotonicMs(), 2000);
    clock.advance(500);
    QCOMPARE(clock.wallMs(), 10'500);
}

void TestClock::realClockFiresThroughTheEventLoop()
{
    ClockTimer timer(Clock::system());
    timer.setSingleShot(true);
    QSignalSpy spy(&timer, &ClockTimer::timeout);
    const qint64 before = Clock::system()->monotonicMs();
    timer.start(20);
    QVERIFY(spy.wait(5000));
    // A reading one millisecond short of the interval still passes, since both times are whole
    // milliseconds.
    QVERIFY(Clock::system()->monotonicMs() - before >= 19);
    QVERIFY(!timer.isActive());
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
