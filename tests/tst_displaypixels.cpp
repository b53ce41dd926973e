/*
 * Renders the display with chosen values into an image and checks single pixels and the bounding
 * box of the digits; the last test sends mouse events instead. Tests with a matching _data
 * function run once per row of its table, and build a new DisplayRig or widget for that row, so no
 * history carries over. The expected positions come from the plot's geometry: 2 pixels per sample
 * to the right, 20 pixels per unit upwards, with zero on row 210.
 */
#include "DisplayRig.h"
#include "Levels.h"

#include <QFrame>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// The bounding box of the readout's dark pixels.
QRect inkOf(const QImage &image)
{
    // Uniting a null rectangle with another gives the other, so the first dark pixel sets the box.
    // An image without dark pixels returns a null rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The strongest channel decides, so a saturated colour such as (255, 0, 0) is not ink,
            // and neither are the lighter edge pixels of smoothed digits.
            if (std::max({ c.red(), c.green(), c.blue() }) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

// The match is exact, so a blended shade does not count. right() and bottom() are the last pixels
// inside the rectangle, hence the <=; the region must lie within the image, and an empty one gives
// false.
bool holdsColour(const QImage &image, const QRect &region, const QColor &colour)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

QByteArray where(int x, int y)
{
    return "at " + QByteArray::number(x) + ", " + QByteArray::number(y);
}

// Counts the mouse events that reach the object it watches.
class InputLog : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            ++count;
            break;
        default:
            break;
        }
        // False passes the event on to the watched object, so counting does not change how it is
        // handled.
        return false;
    }
};

} // namespace

// What the display draws, read pixel by pixel: the grid, the trace, the readout's place, and
// the mouse events it keeps from the panel.
class DisplayPixelsTest : public QObject
{
    Q_OBJECT

private slots:
    void grid();
    void trace_data();
    void trace();
    void fullScaleZero_data();
    void fullScaleZero();
    void historyKeepsTheLast200();
    void readoutPlacement_data();
    void readoutPlacement();

    void mouseEventsEndAtTheDisplay_data();
    void mouseEventsEndAtTheDisplay();
};

// A single sample draws no trace, so the grid can be compared without trace pixels on top of it.
void DisplayPixelsTest::grid()
{
    DisplayRig display;
    // The blank tens digit of " 0.5" leaves the left of the readout free.
    display.push({ 0.5 });
    const QImage image = display.picture();
    // The margin of 3 pixels takes in the light edges of the digits, which inkOf leaves out.
    const QRect readout = inkOf(image).adjusted(-3, -3, 3, 3);
    // These bounds keep column 12 and the grid rows 10 and 210 free of the readout; the row scan
    // at the end relies on the free column.
    QVERIFY(readout.left() > 12);
    QVERIFY(readout.top() > 10 && readout.bottom() < 210);

    // k = 0 is row 210 and k = 10 is row 10. A line covers columns 10 to 410 inclusive, so 9 and
    // 411 must still be background.
    for (int k = 0; k <= 10; ++k) {
        const int y = 210 - 20 * k;
        QVERIFY2(image.pixelColor(9, y) == white, where(9, y));
        for (int x = 10; x <= 410; ++x)
            if (!readout.contains(x, y))
                QVERIFY2(image.pixelColor(x, y) == gridColour, where(x, y));
        if (!readout.contains(411, y))
            QVERIFY2(image.pixelColor(411, y) == white, where(411, y));
    }
    // One pixel high, and no other rows.
    for (int y = 0; y < image.height(); ++y)
        QVERIFY2((image.pixelColor(12, y) == gridColour) == (y % 20 == 10 && y <= 210),
                 where(12, y));
}

using Points = QVector<QPoint>;
using Regions = QVector<QRect>;

void DisplayPixelsTest::trace_data()
{
    // Sample i lies at x = 10 + 2i, a value v at y = 210 - 20v truncated toward zero.
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<Points>("traced"); // pixels in the trace colour
    QTest::addColumn<Regions>("reached"); // regions with some pixel in the trace colour
    QTest::addColumn<Regions>("clear"); // regions without any

    // 210 - 20 * 2.345 = 163.1, so row 163. The clear regions around it pin the line to one pixel
    // high and to columns 10 to 12.
    QTest::newRow("2.345 lies at 163")
        << QVector<double> { 2.345, 2.345 } << Points { { 10, 163 }, { 11, 163 }, { 12, 163 } }
        << Regions {}
        << Regions { { 9, 162, 5, 1 }, { 9, 164, 5, 1 }, { 9, 163, 1, 1 }, { 13, 163, 1, 1 } };
    // 210 - 20 * 2.32 = 163.6: rounding would put the line on row 164, which must stay clear.
    QTest::newRow("truncated, not rounded (163.6)")
        << QVector<double> { 2.32, 2.32 } << Points { { 10, 163 }, { 12, 163 } } << Regions {}
        << Regions { { 9, 164, 5, 1 } };
    // 210 - 20 * 10.53 = -0.6 truncates to row 0. Rounding down would give -1, and the line would
    // be off the image.
    QTest::newRow("truncated toward zero above the top (-0.6)")
        << QVector<double> { 10.53, 10.53 } << Points { { 10, 0 }, { 12, 0 } } << Regions {}
        << Regions {};
    // Eleven points from (10, 210) to (30, 10). Just the sample points are checked, not the pixels
    // of the slopes between them.
    Points ramp;
    for (int i = 0; i <= 10; ++i)
        ramp << QPoint(10 + 2 * i, 210 - 20 * i);
    QTest::newRow("samples 2 pixels apart")
        << QVector<double> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << ramp << Regions {} << Regions {};
    QTest::newRow("one value draws no trace")
        << QVector<double> { 5 } << Points {} << Regions {} << Regions { { 0, 0, 420, 220 } };

    // The samples around the odd one in the middle: value 5 lies at 210 - 100 = 110, and indices
    // 0, 1, 3 and 4 at x = 10, 12, 16 and 18. The middle sample belongs at x = 14, so a line
    // towards a huge value must leave the image between columns 12 and 16, on row 0 or row 219.
    const Points beside { { 10, 110 }, { 12, 110 }, { 16, 110 }, { 18, 110 } };
    const QRect topEdge(12, 0, 5, 1);
    const QRect bottomEdge(12, 219, 5, 1);
    // Columns 13 to 15 lie strictly between the neighbours at 12 and 16, so a line bridging the
    // gap at any height would be found.
    QTest::newRow("undefined value breaks the trace")
        << QVector<double> { 5, 5, undefined, 5, 5 } << beside << Regions {}
        << Regions { { 13, 0, 3, 220 } };
    QTest::newRow("only undefined values")
        << QVector<double> { undefined, undefined, undefined } << Points {} << Regions {}
        << Regions { { 0, 0, 420, 220 } };
    // 20 * 1e8 = 2e9 still fits an int, whose limit is about 2.147e9; the 1e12 of the next row
    // does not. Both must look the same at the edge.
    QTest::newRow("large value within an int's range")
        << QVector<double> { 5, 5, 1e8, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("value beyond an int's range")
        << QVector<double> { 5, 5, 1e12, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("enormous value")
        << QVector<double> { 5, 5, 1e300, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("infinite value")
        << QVector<double> { 5, 5, infinity, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("large negative value within an int's range")
        << QVector<double> { 5, 5, -1e8, 5, 5 } << beside << Regions { bottomEdge } << Regions {};
    QTest::newRow("enormous negative value")
        << QVector<double> { 5, 5, -1e300, 5, 5 } << beside << Regions { bottomEdge } << Regions {};
    QTest::newRow("negative infinity") << QVector<double> { 5, 5, -infinity, 5, 5 } << beside
                                       << Regions { bottomEdge } << Regions {};
}

void DisplayPixelsTest::trace()
{
    QFETCH(QVector<double>, values);
    QFETCH(Points, traced);
    QFETCH(Regions, reached);
    QFETCH(Regions, clear);
    DisplayRig display;
    display.push(values);
    const QImage image = display.picture();
    for (const QPoint &p : traced)
        QVERIFY2(image.pixelColor(p) == traceColour, where(p.x(), p.y()));
    for (const QRect &r : reached)
        QVERIFY2(holdsColour(image, r, traceColour), where(r.x(), r.y()));
    for (const QRect &r : clear)
        QVERIFY2(!holdsColour(image, r, traceColour), where(r.x(), r.y()));
}

// Dividing by a full scale of zero gives plus infinity, undefined for 0 / 0, and minus infinity,
// in the order of the rows.
void DisplayPixelsTest::fullScaleZero_data()
{
    QTest::addColumn<double>("raw");
    QTest::newRow("positive value") << 5.0;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative value") << -5.0;
}

// Every value becomes infinite or undefined: the picture is the background and the grid.
void DisplayPixelsTest::fullScaleZero()
{
    QFETCH(double, raw);
    // The level covers 0 to 10 in green, so a white background shows that the value was not taken
    // to lie inside it.
    DisplayRig display({ steadyLevel(0, 10, green) });
    display.channel.setFullScale(0.0);
    // Three samples, because a single one would draw no trace anyway and the last check would
    // prove nothing.
    display.push({ raw, raw, raw });
    const QImage image = display.picture();
    QCOMPARE(backgroundOf(image), white);
    QCOMPARE(image.pixelColor(10, 210), gridColour);
    QVERIFY(!holdsColour(image, image.rect(), traceColour));
}

// The one 0 among the 5s marks the oldest sample. With 200 samples the last lies at x = 10 + 2 *
// 199 = 408; one more push must drop the 0 and move the others 2 pixels left, so that the 7
// appears at 408 on row 210 - 140 = 70.
void DisplayPixelsTest::historyKeepsTheLast200()
{
    DisplayRig display;
    display.push({ 0.0 });
    for (int i = 1; i < aICDisp::historyCapacity; ++i)
        display.push({ 5.0 });
    QImage image = display.picture();
    QCOMPARE(image.pixelColor(10, 210), traceColour);
    QCOMPARE(image.pixelColor(408, 110), traceColour);

    display.push({ 7.0 });
    image = display.picture();
    QCOMPARE(image.pixelColor(10, 210), gridColour);
    QCOMPARE(image.pixelColor(10, 110), traceColour);
    QCOMPARE(image.pixelColor(406, 110), traceColour);
    QCOMPARE(image.pixelColor(408, 70), traceColour);
    QVERIFY(!holdsColour(image, QRect(409, 0, 11, 220), traceColour));
}

// The wide shapes, 6 : 1 and more, are limited by their height; from 420 x 220 down to narrower
// shapes the width is the limit.
void DisplayPixelsTest::readoutPlacement_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("widthLimited");

    QTest::newRow("wide") << QSize(600, 100) << false;
    QTest::newRow("very wide") << QSize(1000, 60) << false;
    QTest::newRow("420 x 220") << QSize(420, 220) << true;
    QTest::newRow("square") << QSize(200, 200) << true;
    QTest::newRow("narrow and tall") << QSize(100, 400) << true;
}

// A readout limited by the width fills it from the left edge and is centred vertically; one
// limited by the height fills it and is centred horizontally.
void DisplayPixelsTest::readoutPlacement()
{
    QFETCH(QSize, size);
    QFETCH(bool, widthLimited);
    DisplayRig display({}, size);
    display.push({ 12.345 }); // a tens digit, so that the ink starts where the text does
    const QImage image = display.picture();
    // Proves that text was drawn at all before its box is measured.
    QVERIFY(holdsColour(image, image.rect(), black));
    const QRect ink = inkOf(image);
    const int left = ink.left();
    // right() is the last column inside the box, so the free columns beside it are width - 1 -
    // right().
    const int right = size.width() - 1 - ink.right();
    const int top = ink.top();
    const int bottom = size.height() - 1 - ink.bottom();
    if (widthLimited) {
        QVERIFY2(left < size.width() * 0.08, QByteArray::number(left));
        QVERIFY2(right < size.width() * 0.15, QByteArray::number(right));
        QVERIFY2(std::abs(top - bottom) < ink.height() * 0.2,
                 QByteArray::number(top) + " above, " + QByteArray::number(bottom) + " below");
    } else {
        // Digits do not fill the full height of a font's line, so a little over half the widget's
        // height is demanded: more than 55 pixels of 100.
        QVERIFY2(ink.height() > size.height() * 0.55, QByteArray::number(ink.height()));
        QVERIFY2(std::abs(left - right) < ink.width() * 0.2,
                 QByteArray::number(left) + " left, " + QByteArray::number(right) + " right");
    }
}

void DisplayPixelsTest::mouseEventsEndAtTheDisplay_data()
{
    QTest::addColumn<bool>("display");
    // A plain frame passes them on, which shows that the log sees them.
    QTest::newRow("plain frame") << false;
    QTest::newRow("display") << true;
}

// sendEvent offers a mouse event to the child and, while it stays unaccepted, to the parent, where
// the log counts it. A count of 0 therefore means that the display accepted all four events.
void DisplayPixelsTest::mouseEventsEndAtTheDisplay()
{
    QFETCH(bool, display);
    QWidget parent;
    // Qt drops a move with no button held at a widget without mouse tracking. Parent and child
    // both need it, or the plain frame would log 3 events instead of 4.
    parent.setMouseTracking(true);
    // The parent deletes the child. The log is declared after the parent and so is destroyed
    // first, which removes the filter.
    QWidget *child = display ? static_cast<QWidget *>(new aICDisp(&parent)) : new QFrame(&parent);
    child->resize(100, 50);
    child->setMouseTracking(true);
    InputLog log;
    parent.installEventFilter(&log);

    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent *event : { &press, &release, &doubleClick, &move })
        QApplication::sendEvent(child, event);
    QCOMPARE(log.count, display ? 0 : 4);
}

QTEST_MAIN(DisplayPixelsTest)
#include "tst_displaypixels.moc"
