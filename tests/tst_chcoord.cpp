/*
 * Checks that a world rectangle is laid linearly over a pixel rectangle, with y growing upwards in
 * the world while pixels count downwards. One table of cases feeds one test, which sets both
 * rectangles on a new ChCoord and then converts one x and one y.
 */
#include "display/ChCoord.h"

#include <QtTest>

// The linear mapping from world to pixel positions, with the rectangles the display sets for
// a 420 × 220 widget and with ranges that run the other way.
class ChCoordTest : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
};

using Rect = QVector<double>;

void ChCoordTest::mapping_data()
{
    QTest::addColumn<Rect>("pixel"); // left, top, right, bottom
    QTest::addColumn<Rect>("world"); // xMin, yMin, xMax, yMax
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("pixelX");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("pixelY");

    // The width of 420 pixels over 210 world units gives 2 pixels a unit, the height of 220 over
    // 11 units gives 20. So x = 0 lands at (0 + 5) * 2 = 10 and y = 0 at (10.5 - 0) * 20 = 210.
    const Rect widget { 0, 0, 420, 220 };
    const Rect display { -5, -0.5, 205, 10.5 };
    QTest::newRow("first sample, scale 0") << widget << display << 0.0 << 10.0 << 0.0 << 210.0;
    QTest::newRow("sample 200, scale 10") << widget << display << 200.0 << 410.0 << 10.0 << 10.0;
    QTest::newRow("middle") << widget << display << 100.0 << 210.0 << 5.0 << 110.0;
    QTest::newRow("world corners on the widget's edges")
        << widget << display << -5.0 << 0.0 << 10.5 << 0.0;
    QTest::newRow("other world corner") << widget << display << 205.0 << 420.0 << -0.5 << 220.0;
    QTest::newRow("between pixels") << widget << display << 0.5 << 11.0 << 2.345 << 163.1;
    QTest::newRow("beyond the world range")
        << widget << display << -55.0 << -100.0 << 20.0 << -190.0;
    QTest::newRow("backwards x range mirrors")
        << widget << Rect { 205, -0.5, -5, 10.5 } << 0.0 << 410.0 << 0.0 << 210.0;
    QTest::newRow("backwards x range, far end")
        << widget << Rect { 205, -0.5, -5, 10.5 } << 200.0 << 10.0 << 10.0 << 10.0;
    QTest::newRow("pixel edges swapped")
        << Rect { 420, 220, 0, 0 } << display << 0.0 << 410.0 << 0.0 << 10.0;
    // With top and bottom both 0, any y has to land on 0, even -1e9. It must be exactly 0: QTEST
    // compares doubles by their relative difference, which leaves no tolerance around zero.
    QTest::newRow("height 0 maps y to 0")
        << Rect { 0, 0, 420, 0 } << display << 0.0 << 10.0 << 7.5 << 0.0;
    QTest::newRow("height 0, far outside")
        << Rect { 0, 0, 420, 0 } << display << 0.0 << 10.0 << -1e9 << 0.0;
    QTest::newRow("offset rectangles")
        << Rect { 100, 50, 300, 150 } << Rect { 0, 0, 10, 10 } << 5.0 << 200.0 << 2.0 << 130.0;
}

void ChCoordTest::mapping()
{
    QFETCH(Rect, pixel);
    QFETCH(Rect, world);
    ChCoord coord;
    coord.setPixelRect(pixel[0], pixel[1], pixel[2], pixel[3]);
    coord.setWorldRect(world[0], world[1], world[2], world[3]);
    QFETCH(double, x);
    QFETCH(double, y);
    QTEST(coord.xToPixel(x), "pixelX");
    QTEST(coord.yToPixel(y), "pixelY");
}

QTEST_APPLESS_MAIN(ChCoordTest)
#include "tst_chcoord.moc"
