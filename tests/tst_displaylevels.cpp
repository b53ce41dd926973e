/*
 * Checks which background colour a display paints for a reading, by pushing values into a rig and
 * sampling the grabbed picture. One data-driven test covers bounds, overlaps and values outside
 * the levels; the other expects plain white when no level can match.
 */
#include "DisplayRig.h"
#include "Levels.h"

#include <QtTest>

namespace {

// Two adjacent bands and a third, listed last, that overlaps both.
QVector<AlertLevel> overlappingBands()
{
    // List order decides the expected colours: blue shares all of 2 to 8 with the bands before it,
    // so no row expects blue.
    return { steadyLevel(0, 5, red, 1, false), steadyLevel(5, 10, green, 2, true),
             steadyLevel(2, 8, blue, 3, true) };
}

} // namespace

// The background that the level holding the value gives the display.
class DisplayLevelsTest : public QObject
{
    Q_OBJECT

private slots:
    void background_data();
    void background();
    void withoutLevels_data();
    void withoutLevels();
};

void DisplayLevelsTest::background_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("eventOnActivated");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("in the first level") << 1.0 << 1 << false << red;
    // Bounds are half-open: 5.0 is outside 0 to 5 but inside 5 to 10, hence green.
    QTest::newRow("lower bound belongs to the level") << 5.0 << 2 << true << green;
    QTest::newRow("just below the upper bound") << 4.999 << 1 << false << red;
    QTest::newRow("upper bound belongs to no level") << 10.0 << 0 << false << white;
    QTest::newRow("overlap: the first listed wins") << 3.0 << 1 << false << red;
    // 7.5 lies in both 5 to 10 and 2 to 8; green is listed earlier.
    QTest::newRow("overlap with the next level") << 7.5 << 2 << true << green;
    QTest::newRow("below every level") << -0.1 << 0 << false << white;
    QTest::newRow("undefined value") << undefined << 0 << false << white;
}

void DisplayLevelsTest::background()
{
    QFETCH(double, value);
    QFETCH(QColor, colour);
    DisplayRig display(overlappingBands());
    display.push({ value });
    const QImage image = display.picture();
    QCOMPARE(backgroundOf(image), colour);
    // A second sample, so that a partly filled background fails; the picture must be at least 419
    // by 219 pixels.
    QCOMPARE(image.pixelColor(418, 218), colour);
}

void DisplayLevelsTest::withoutLevels_data()
{
    QTest::addColumn<bool>("tableSet");
    QTest::newRow("empty table") << true;
    QTest::newRow("no table") << false;
}

void DisplayLevelsTest::withoutLevels()
{
    QFETCH(bool, tableSet);
    DisplayRig display;
    if (!tableSet)
        display.channel.setLevelTable(nullptr);
    // One display takes all four values in turn, so each must leave it white.
    for (double v : { 1.0, 7.0, 20.0, -3.0 })
        QCOMPARE(display.showValue(v), white);
}

QTEST_MAIN(DisplayLevelsTest)
#include "tst_displaylevels.moc"
