/*
 * Feeds raw values to one ChannelState and checks what it derives from them: the display value,
 * the level that holds it, the blink phase and the alerts sent while it blinks. The Channel
 * fixture ties a state to its own level table and to a ManualClock, so a blink moves on only when
 * a test calls tick() or advances the clock. Most tests come as a data function that lists the
 * cases and a slot that runs them. Entering a blinking level starts the timer and a steady one
 * stops it, while a value in no level leaves it running, so the order in which values are taken
 * matters.
 */
#include "Levels.h"
#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "clock/ManualClock.h"
#include "config/AlertLevel.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Lets QVector<AlertLevel> serve as the type of a test data column. The macro has to stand outside
// any namespace and before the first use of the type in addColumn() or QFETCH.
Q_DECLARE_METATYPE(AlertLevel)

namespace {

const QColor red(255, 0, 0);
const QColor green(0, 160, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);
// NaN compares unequal even to itself, hence the std::isnan() checks in levels().
const double undefined = std::numeric_limits<double>::quiet_NaN();

// Two adjacent bands and a third, listed last, that overlaps both.
QVector<AlertLevel> overlappingBands()
{
    // The first two bands cover 0 to 10 without a gap, so level 3 can never be the answer as long
    // as the first match wins. A lookup that returned 3 would show that the list order was not
    // kept.
    return { steadyLevel(0, 5, red, 1, false), steadyLevel(5, 10, green, 2, true),
             steadyLevel(2, 8, blue, 3, true) };
}

// A channel on a level table of its own, full scale 1000: a raw 500 is 5 on the display scale.
// Its blink runs on a clock that the test advances.
struct Channel
{
    explicit Channel(const QVector<AlertLevel> &levels = {})
    {
        // The state is given the address of the member, not of the argument, so the table lives as
        // long as the state and a test can still edit it afterwards.
        table.levels = levels;
        state.setFullScale(1000.0);
        state.setLevelTable(&table);
    }

    // The timer is found as a child of the state. This relies on the state having a single
    // ClockTimer child; with a second one the search could return the wrong timer.
    ClockTimer *blinkTimer() const { return state.findChild<ClockTimer *>(); }
    // A value taken and checked as the panel does: pushed, then looked up.
    int take(double displayValue, bool *activates = nullptr)
    {
        // Undoes the scaling for a full scale of 1000: a display value of 7 is sent as raw 700,
        // which normalised() turns back into 7.
        const double raw = displayValue * 100.0;
        state.pushValue(QString::number(raw), raw, 0);
        // Receives the flag when the caller doesn't ask for it. The return value is the number of
        // the level, or 0 if no level holds the value.
        bool flag = false;
        return state.lookupLevel(state.normalised(raw), activates ? activates : &flag);
    }
    // Runs one blink step without moving the clock. The slot is called by its name as text, so
    // renaming it breaks this at run time and not at compile time. QVERIFY leaves only this
    // helper: the failure is recorded, but the calling test goes on.
    void tick() { QVERIFY(QMetaObject::invokeMethod(&state, "alarmCycle")); }

    // The order of the members matters. The state takes the address of the clock when it is built,
    // and as the last member it is destroyed first, while the table and clock it points to still
    // exist.
    AlertLevelTable table;
    ManualClock clock;
    ChannelState state { &clock };
};

} // namespace

// The state of one channel by itself: values to display values, levels and blink phases, and
// the blink that times the alerts on the wire.
class ChannelStateTest : public QObject
{
    Q_OBJECT

private slots:
    void levels_data();
    void levels();
    void valuesKept();
    void phases_data();
    void phases();
    void steadyToBlinkingAndBack();
    void blinkingToBlinkingKeepsIntervalAndPhase();
    void leavingAllLevelsKeepsTicking();
    void alertPerTick_data();
    void alertPerTick();
    void nonPositiveCycle_data();
    void nonPositiveCycle();
    void withoutLevels_data();
    void withoutLevels();
};

void ChannelStateTest::levels_data()
{
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("displayValue");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("eventOnActivated");

    // Display values are the raw ones divided by 100. Level 0 stands for no level, and in those
    // rows the last column has no effect, because the flag is then expected to stay as it was.
    QTest::newRow("in the first level") << 100.0 << 1.0 << 1 << false;
    QTest::newRow("lower bound belongs to the level") << 500.0 << 5.0 << 2 << true;
    QTest::newRow("just below the upper bound") << 499.9 << 4.999 << 1 << false;
    QTest::newRow("upper bound belongs to no level") << 1000.0 << 10.0 << 0 << false;
    QTest::newRow("overlap: the first listed wins") << 300.0 << 3.0 << 1 << false;
    QTest::newRow("overlap with the next level") << 750.0 << 7.5 << 2 << true;
    QTest::newRow("below every level") << -10.0 << -0.1 << 0 << false;
    QTest::newRow("undefined value") << undefined << undefined << 0 << false;
}

// Each value is scaled once and its level looked up once; asking again for the value just
// taken answers as a lookup of it would, and a value in no level leaves the flag as it was.
void ChannelStateTest::levels()
{
    QFETCH(double, raw);
    QFETCH(double, displayValue);
    QFETCH(int, level);
    QFETCH(bool, eventOnActivated);
    Channel channel(overlappingBands());
    channel.state.pushValue(QStringLiteral("as sent"), raw, 0);
    if (std::isnan(displayValue))
        QVERIFY(std::isnan(channel.state.displayValue()));
    else
        QCOMPARE(channel.state.displayValue(), displayValue);
    // A null level is mapped to 0, the number lookupLevel() returns for none.
    QCOMPARE(channel.state.level() ? channel.state.level()->Level : 0, level);

    // The first channel has just taken the value, while this one has taken none. Asking both
    // covers the repeated question and the plain lookup, which must agree.
    Channel fresh(overlappingBands());
    // Both starting values are needed. A level without the event must turn true into false, and a
    // value in no level must leave either one alone; a single starting value could not tell these
    // apart.
    for (const bool before : { false, true }) {
        bool flag = before;
        QCOMPARE(channel.state.lookupLevel(channel.state.normalised(raw), &flag), level);
        QCOMPARE(flag, level == 0 ? before : eventOnActivated);
        flag = before;
        QCOMPARE(fresh.state.lookupLevel(displayValue, &flag), level);
        QCOMPARE(flag, level == 0 ? before : eventOnActivated);
    }
}

void ChannelStateTest::valuesKept()
{
    Channel channel({ steadyLevel(0, 5, red, 4) });
    // The name is set after the table was handed over and still shows up in the taken value below,
    // so the state must read the table itself and not an earlier copy.
    channel.table.levels[0].Name = QStringLiteral("Low");
    QSignalSpy taken(&channel.state, &ChannelState::taken);
    QSignalSpy changed(&channel.state, &ChannelState::changed);
    QVERIFY(!channel.state.hasValue());
    QVERIFY(!channel.state.last());

    channel.state.setStaleReason(QStringLiteral("disconnected"));
    // The leading space and the trailing zero check that the text is kept as sent, next to the
    // number 2.5 derived from it.
    channel.state.pushValue(QStringLiteral(" 250.0"), 250.0, 1234);
    QVERIFY(channel.state.staleReason().isEmpty());
    QCOMPARE(taken.count(), 1);
    const TakenValue value = taken.at(0).at(0).value<TakenValue>();
    QCOMPARE(value.raw, QStringLiteral(" 250.0"));
    QCOMPARE(value.arrivalMs, 1234);
    QCOMPARE(value.value, 2.5);
    QCOMPARE(value.level, 4);
    QCOMPARE(value.levelName, QStringLiteral("Low"));
    // Setting the stale reason and taking the value add up to two signals, although the value also
    // clears the reason.
    QCOMPARE(changed.count(), 2);

    // Together with the value above this makes historyCapacity + 1 values, one more than fits. The
    // oldest, " 250.0", drops out and "2" becomes the first, while takenCount() still counts them
    // all.
    for (int i = 2; i <= ChannelState::historyCapacity + 1; ++i)
        channel.state.pushValue(QString::number(i), i, i);
    const ValueTrail &trail = channel.state.history();
    QCOMPARE(trail.size(), ChannelState::historyCapacity);
    QCOMPARE(trail.takenCount(), quint64(ChannelState::historyCapacity + 1));
    QCOMPARE(trail.at(0).raw, QStringLiteral("2"));
    QCOMPARE(channel.state.last()->raw, QString::number(ChannelState::historyCapacity + 1));
}

void ChannelStateTest::phases_data()
{
    QTest::addColumn<QVector<AlertLevel>>("levels");
    QTest::addColumn<QVector<double>>("steps"); // a value, or -1 for a tick of the blink
    QTest::addColumn<QVector<int>>("phases"); // after each step

    // The clock is never advanced in these cases, so the period of 60000 ms plays no part and each
    // phase change comes from a tick in the steps.
    const AlertLevel blink = blinkingLevel(0, 5, red, blue, 60000);
    const AlertLevel steady = steadyLevel(5, 10, green);
    QTest::newRow("a blink alternates")
        << QVector<AlertLevel> { blink } << QVector<double> { 2, -1, -1, -1 }
        << QVector<int> { 0, 1, 0, 1 };
    QTest::newRow("values in the level keep the phase")
        << QVector<AlertLevel> { blink } << QVector<double> { 2, -1, 3, 4 }
        << QVector<int> { 0, 1, 1, 1 };
    // The tick moves the phase to 1, and 7 lies in the steady band, which resets it to 0. The next
    // row adds a return to 2, which must not pick up the old phase 1.
    QTest::newRow("a steady level ends it in the first phase")
        << QVector<AlertLevel> { blink, steady } << QVector<double> { 2, -1, 7 }
        << QVector<int> { 0, 1, 0 };
    QTest::newRow("entering again starts in the first phase")
        << QVector<AlertLevel> { blink, steady } << QVector<double> { 2, -1, 7, 2 }
        << QVector<int> { 0, 1, 0, 0 };
}

void ChannelStateTest::phases()
{
    QFETCH(QVector<AlertLevel>, levels);
    QFETCH(QVector<double>, steps);
    QFETCH(QVector<int>, phases);
    Channel channel(levels);
    for (int i = 0; i < steps.size(); ++i) {
        // Negative steps are taken as ticks, so a case in this table cannot use a negative display
        // value.
        if (steps.at(i) < 0)
            channel.tick();
        else
            channel.take(steps.at(i));
        QCOMPARE(channel.state.blinkPhase(), phases.at(i));
    }
}

void ChannelStateTest::steadyToBlinkingAndBack()
{
    Channel channel({ steadyLevel(0, 5, red), blinkingLevel(5, 10, yellow, blue, 20) });
    ClockTimer *timer = channel.blinkTimer();
    QVERIFY(timer);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(!timer->isActive());

    channel.take(2);
    QVERIFY(!timer->isActive());
    channel.take(7);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    // At 19 ms the period of 20 ms is not over and the phase is still 0; the next millisecond
    // completes it.
    channel.clock.advance(19);
    QCOMPARE(channel.state.blinkPhase(), 0);
    channel.clock.advance(1);
    QCOMPARE(channel.state.blinkPhase(), 1);

    channel.take(2);
    QVERIFY(!timer->isActive());
    QCOMPARE(channel.state.blinkPhase(), 0);
    // Entering the blinking level a second time has to start the timer that the steady level
    // stopped.
    channel.take(7);
    QVERIFY(timer->isActive());
}

void ChannelStateTest::blinkingToBlinkingKeepsIntervalAndPhase()
{
    Channel channel(
        { blinkingLevel(0, 5, red, blue, 40000), blinkingLevel(5, 10, green, yellow, 70000) });
    channel.take(2);
    channel.tick();
    QCOMPARE(channel.state.blinkPhase(), 1);
    channel.take(7);
    QVERIFY(channel.blinkTimer()->isActive());
    // The second level asks for 70000 ms, but the running timer is not restarted: period and phase
    // stay those of the first blink. Only the level, and with it the colour, changes.
    QCOMPARE(channel.blinkTimer()->interval(), 40000);
    QCOMPARE(channel.state.blinkPhase(), 1);
    QCOMPARE(channel.state.level()->Color, green);
}

void ChannelStateTest::leavingAllLevelsKeepsTicking()
{
    Channel channel({ blinkingLevel(5, 10, red, blue, 20, true) });
    channel.take(7);
    // The spy is set up after the level was entered, so it counts only what happens once the value
    // has left.
    QSignalSpy alerts(&channel.state, &ChannelState::alert);
    QCOMPARE(channel.take(20), 0);
    QVERIFY(!channel.state.level());
    QVERIFY(channel.blinkTimer()->isActive());
    // 40 ms are two periods of 20 ms. The blink goes on and still asks for alerts, though no level
    // holds the value 20 any more.
    channel.clock.advance(40);
    QCOMPARE(alerts.count(), 2);
}

void ChannelStateTest::alertPerTick_data()
{
    QTest::addColumn<QVector<AlertLevel>>("levels");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("alerting");

    const AlertLevel asking = blinkingLevel(0, 5, red, blue, 15, true);
    const AlertLevel quiet = blinkingLevel(5, 10, green, yellow, 25, false);
    QTest::newRow("blink that asks for alerts")
        << QVector<AlertLevel> { asking } << QVector<double> { 2 } << true;
    QTest::newRow("blink without alerts")
        << QVector<AlertLevel> { quiet } << QVector<double> { 7 } << false;
    // The timer keeps the 15 ms of the first level here, yet the alerts stop: whether to alert
    // follows the level matched last, unlike the interval.
    QTest::newRow("into a quiet blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 2, 7 } << false;
    QTest::newRow("into an asking blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 7, 2 } << true;
    QTest::newRow("a value in no level keeps asking")
        << QVector<AlertLevel> { asking } << QVector<double> { 2, 20 } << true;
}

void ChannelStateTest::alertPerTick()
{
    QFETCH(QVector<AlertLevel>, levels);
    QFETCH(QVector<double>, values);
    QFETCH(bool, alerting);
    Channel channel(levels);
    for (double v : values)
        channel.take(v);
    QSignalSpy alerts(&channel.state, &ChannelState::alert);
    QSignalSpy ticks(channel.blinkTimer(), &ClockTimer::timeout);
    // The interval is read from the timer and not from the level, since after a change between two
    // blinks it is still that of the first. Three periods then give exactly three ticks in each
    // case.
    channel.clock.advance(3 * channel.blinkTimer()->interval());
    // Counting the ticks as well shows that the blink did run, so that zero alerts cannot be the
    // result of a stopped timer.
    QCOMPARE(ticks.count(), 3);
    QCOMPARE(alerts.count(), alerting ? 3 : 0);
}

void ChannelStateTest::nonPositiveCycle_data()
{
    QTest::addColumn<int>("cycle");
    QTest::addColumn<int>("interval");
    QTest::newRow("missing cycle reads 0") << 0 << 1000;
    QTest::newRow("negative") << -20 << 1000;
    QTest::newRow("1 ms as configured") << 1 << 1;
    QTest::newRow("250 ms as configured") << 250 << 250;
}

// A period of 0 or less would fire on every pass of the event loop and flood the server with
// alerts; such a level blinks at the initial period of a level.
void ChannelStateTest::nonPositiveCycle()
{
    QFETCH(int, cycle);
    QFETCH(int, interval);
    Channel channel({ blinkingLevel(0, 10, red, blue, cycle, true) });
    QSignalSpy alerts(&channel.state, &ChannelState::alert);
    channel.take(5);
    QVERIFY(channel.blinkTimer()->isActive());
    QCOMPARE(channel.blinkTimer()->interval(), interval);
    QCOMPARE(channel.state.blinkInterval(), interval);
    // For 0 and -20 the clock moves 999 ms, 1 ms short of the substituted period, and no alert may
    // have come by then.
    if (cycle <= 0) {
        channel.clock.advance(interval - 1);
        QCOMPARE(alerts.count(), 0);
    }
}

void ChannelStateTest::withoutLevels_data()
{
    QTest::addColumn<bool>("tableSet");
    QTest::newRow("empty table") << true;
    QTest::newRow("no table") << false;
}

void ChannelStateTest::withoutLevels()
{
    QFETCH(bool, tableSet);
    Channel channel;
    // The fixture has already set its empty table; null replaces it, which has to behave in the
    // same way.
    if (!tableSet)
        channel.state.setLevelTable(nullptr);
    QSignalSpy alerts(&channel.state, &ChannelState::alert);
    for (double v : { 1.0, 7.0, 20.0, -3.0 }) {
        QCOMPARE(channel.take(v), 0);
        QVERIFY(!channel.state.level());
        QVERIFY(!channel.blinkTimer()->isActive());
    }
    // With no blink started, even a full minute on the clock must bring no alert.
    channel.clock.advance(60000);
    QCOMPARE(alerts.count(), 0);
}

QTEST_MAIN(ChannelStateTest)
#include "tst_channelstate.moc"
