#include "DisplayRig.h"
#include "Levels.h"
#include "PaintCounter.h"

#include <QtTest>

// What a display shows of a blinking level: the level's two colours, in step with the
// window's clock rather than with its own channel's blink.
class DisplayBlinkingTest : public QObject
{
    Q_OBJECT

private slots:
    void coloursFollowTheClock();
    void displaysOfOneLevelBlinkTogether();
    void aChangeOfPhaseRepaints();
    void leavingTheLevelStopsTheColours();
};

void DisplayBlinkingTest::coloursFollowTheClock()
{
    DisplayRig display({ blinkingLevel(0, 10, red, blue, 500) });
    QCOMPARE(display.showValue(5), red);
    display.clockMs = 499;
    QCOMPARE(backgroundOf(display.picture()), red);
    display.clockMs = 500;
    QCOMPARE(backgroundOf(display.picture()), blue);
    display.clockMs = 1000;
    QCOMPARE(backgroundOf(display.picture()), red);
    // The channel's own blink, which times the alerts, does not move the colours.
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), red);
}

// Two channels that entered the level at different moments, so that their own blinks are out
// of step, show the same colour at every moment of the window's clock.
void DisplayBlinkingTest::displaysOfOneLevelBlinkTogether()
{
    DisplayRig first({ blinkingLevel(0, 10, red, blue, 300) });
    AlertLevelTable table;
    table.levels = first.table.levels;
    ChannelState channel;
    channel.setFullScale(10.0);
    channel.setLevelTable(&table);
    aICDisp second;
    second.setChannel(&channel);
    second.setFrameClock(&first.clock);
    second.resize(first.widget.size());

    first.push(5);
    first.blinkTick();
    channel.pushValue(QStringLiteral("5"), 5.0, 0);
    QVERIFY(first.channel.blinkPhase() != channel.blinkPhase());
    for (const qint64 at : { 0, 150, 300, 450, 600, 1234 }) {
        first.clockMs = at;
        QCOMPARE(backgroundOf(second.grab().toImage()), backgroundOf(first.picture()));
    }
}

void DisplayBlinkingTest::aChangeOfPhaseRepaints()
{
    DisplayRig display({ blinkingLevel(0, 10, red, blue, 400) });
    display.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    display.push(5);
    display.clock.frame();
    QCoreApplication::processEvents();
    PaintCounter counter(&display.widget);

    display.clockMs = 200;
    display.clock.frame();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    display.clockMs = 400;
    display.clock.frame();
    QTRY_COMPARE(counter.paints, 1);
}

void DisplayBlinkingTest::leavingTheLevelStopsTheColours()
{
    DisplayRig display({ blinkingLevel(5, 10, red, blue, 100, true) });
    QCOMPARE(display.showValue(7), red);
    display.channel.acknowledge();
    QCOMPARE(display.showValue(20), white);
    display.clockMs = 100;
    QCOMPARE(backgroundOf(display.picture()), white);
    // The channel's blink goes on, for the alerts it times.
    QVERIFY(display.blinkTimer()->isActive());
}

QTEST_MAIN(DisplayBlinkingTest)
#include "tst_displayblinking.moc"
