#include "channel/AlarmFlood.h"
#include "clock/ManualClock.h"

#include <QtTest>

// More than ten alarms within ten minutes are a flood, until the count has stayed at ten or
// fewer for ten minutes.
class AlarmFloodTest : public QObject
{
    Q_OBJECT

private slots:
    void beginsAboveTheBoundAndEndsAfterAQuietWindow();
    void aSwellWhileEbbingKeepsOneFlood();
    void alarmsSpreadOutAreNoFlood();
};

namespace {

constexpr qint64 minute = 60'000;

} // namespace

void AlarmFloodTest::beginsAboveTheBoundAndEndsAfterAQuietWindow()
{
    ManualClock clock;
    AlarmFlood flood(&clock, 10, 10);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(flood.raised(), AlarmFlood::Change::None);
        clock.advance(1000);
    }
    QCOMPARE(flood.raised(), AlarmFlood::Change::Began);
    QCOMPARE(flood.text(), QStringLiteral("alarm flood: 11 in 10 min"));
    QCOMPARE(flood.raised(), AlarmFlood::Change::None);

    // The first alarm leaves the window at 10 min, the second at 10 min 1 s: from then on the
    // count is at the bound, and the flood ends a window later however seldom it is asked.
    clock.advance(10 * minute - 10'000 + 1000);
    QCOMPARE(flood.review(), AlarmFlood::Change::None);
    QVERIFY(flood.flooding());
    clock.advance(10 * minute - 1);
    QCOMPARE(flood.review(), AlarmFlood::Change::None);
    clock.advance(1);
    QCOMPARE(flood.review(), AlarmFlood::Change::Ended);
    QCOMPARE(flood.text(), QString());
    QCOMPARE(flood.review(), AlarmFlood::Change::None);
}

void AlarmFloodTest::aSwellWhileEbbingKeepsOneFlood()
{
    ManualClock clock;
    AlarmFlood flood(&clock, 2, 1);
    flood.raised();
    flood.raised();
    QCOMPARE(flood.raised(), AlarmFlood::Change::Began);
    clock.advance(minute + 30'000);
    QCOMPARE(flood.review(), AlarmFlood::Change::None);
    // A new swell before the quiet window is over: the same flood, and the wait starts again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(flood.raised(), AlarmFlood::Change::None);
    clock.advance(minute + 30'000);
    QCOMPARE(flood.review(), AlarmFlood::Change::None);
    clock.advance(30'000);
    QCOMPARE(flood.review(), AlarmFlood::Change::Ended);
}

void AlarmFloodTest::alarmsSpreadOutAreNoFlood()
{
    ManualClock clock;
    AlarmFlood flood(&clock, 10, 10);
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(flood.raised(), AlarmFlood::Change::None);
        clock.advance(minute);
    }
    QCOMPARE(flood.recent(), 9);
}

QTEST_GUILESS_MAIN(AlarmFloodTest)
#include "tst_alarmflood.moc"
