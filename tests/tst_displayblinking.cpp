#include "DisplayRig.h"
#include "Levels.h"

#include <QSignalSpy>
#include <QtTest>

// A blinking level: its two colours, its period, and the alerts at each blink.
class DisplayBlinkingTest : public QObject
{
    Q_OBJECT

private slots:
    void blinkPhases();
    void steadyToBlinkingAndBack();
    void blinkingToBlinkingKeepsIntervalAndPhase();
    void leavingAllLevelsWhileBlinking();
    void alertPerTick_data();
    void alertPerTick();
    void nonPositiveCycle_data();
    void nonPositiveCycle();
};

void DisplayBlinkingTest::blinkPhases()
{
    DisplayRig display({ blinkingLevel(0, 10, red, blue, 60000) });
    QCOMPARE(display.showValue(5), red);
    QVERIFY(display.blinkTimer()->isActive());
    QCOMPARE(display.blinkTimer()->interval(), 60000);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), blue);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), red);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), blue);
}

void DisplayBlinkingTest::steadyToBlinkingAndBack()
{
    DisplayRig display({ steadyLevel(0, 5, red), blinkingLevel(5, 10, yellow, blue, 20) });
    QTimer *timer = display.blinkTimer();
    QVERIFY(timer);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(!timer->isActive());

    QCOMPARE(display.showValue(2), red);
    QVERIFY(!timer->isActive());
    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    QTRY_COMPARE_WITH_TIMEOUT(backgroundOf(display.picture()), blue, 5000);

    QCOMPARE(display.showValue(2), red);
    QVERIFY(!timer->isActive());
    // The blink starts over in its first colour.
    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(timer->isActive());
}

void DisplayBlinkingTest::blinkingToBlinkingKeepsIntervalAndPhase()
{
    DisplayRig display(
        { blinkingLevel(0, 5, red, blue, 40000), blinkingLevel(5, 10, green, yellow, 70000) });
    QCOMPARE(display.showValue(2), red);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), blue);

    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(display.blinkTimer()->isActive());
    QCOMPARE(display.blinkTimer()->interval(), 40000);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), green);
}

void DisplayBlinkingTest::leavingAllLevelsWhileBlinking()
{
    DisplayRig display({ blinkingLevel(5, 10, red, blue, 20, true) });
    QCOMPARE(display.showValue(7), red);
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QCOMPARE(display.showValue(20), white);
    QVERIFY(display.blinkTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(alerts.count() >= 2, 5000);
    QCOMPARE(backgroundOf(display.picture()), white);
}

void DisplayBlinkingTest::alertPerTick_data()
{
    QTest::addColumn<QVector<AlertLevel>>("levels");
    QTest::addColumn<QVector<double>>("values"); // each one looked up as the panel does
    QTest::addColumn<bool>("alerting");

    const AlertLevel asking = blinkingLevel(0, 5, red, blue, 15, true);
    const AlertLevel quiet = blinkingLevel(5, 10, green, yellow, 25, false);
    QTest::newRow("blink that asks for alerts")
        << QVector<AlertLevel> { asking } << QVector<double> { 2 } << true;
    QTest::newRow("blink without alerts")
        << QVector<AlertLevel> { quiet } << QVector<double> { 7 } << false;
    QTest::newRow("into a quiet blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 2, 7 } << false;
    QTest::newRow("into an asking blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 7, 2 } << true;
    QTest::newRow("a value in no level keeps asking")
        << QVector<AlertLevel> { asking } << QVector<double> { 2, 20 } << true;
}

void DisplayBlinkingTest::alertPerTick()
{
    QFETCH(QVector<AlertLevel>, levels);
    QFETCH(QVector<double>, values);
    QFETCH(bool, alerting);
    DisplayRig display(levels);
    for (double v : values) {
        display.widget.pushValue(v);
        bool eventOnActivated = false;
        display.widget.lookupLevel(v, &eventOnActivated);
    }
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QSignalSpy ticks(display.blinkTimer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);
    QCOMPARE(alerts.count(), alerting ? ticks.count() : 0);
}

void DisplayBlinkingTest::nonPositiveCycle_data()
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
void DisplayBlinkingTest::nonPositiveCycle()
{
    QFETCH(int, cycle);
    QFETCH(int, interval);
    DisplayRig display({ blinkingLevel(0, 10, red, blue, cycle, true) });
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QCOMPARE(display.showValue(5), red);
    QVERIFY(display.blinkTimer()->isActive());
    QCOMPARE(display.blinkTimer()->interval(), interval);
    if (cycle <= 0) {
        QTest::qWait(200);
        QCOMPARE(alerts.count(), 0);
    }
}

QTEST_MAIN(DisplayBlinkingTest)
#include "tst_displayblinking.moc"
