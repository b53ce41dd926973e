/*
 * Checks the display widget by pushing values into it, painting it into an image and comparing
 * pixels, timer state and signal counts with expected ones. Most tests build a Display, which
 * joins a widget to a level table, and read the result through helpers such as backgroundOf, inkOf
 * and holdsColour. Functions ending in _data supply the rows, and the function of the same name
 * runs once for each row. Pixel positions assume a 420 by 220 widget with a full scale of 10,
 * unless a test sets its own. Blink tests either call the tick slot directly, with periods too
 * long to elapse, or let short timers run in the event loop.
 */
#include "AlertLevel.h"
#include "Levels.h"
#include "aICDisp.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>

// Lets AlertLevel travel in a QVariant, which the QVector<AlertLevel> column of alertPerTick_data
// depends on.
Q_DECLARE_METATYPE(AlertLevel)

namespace {

const QColor white(255, 255, 255);
const QColor gridColour(220, 220, 220);
const QColor traceColour(230, 0, 255);
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);
const QColor green(0, 160, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);

// Every ordered comparison with NaN is false, so such a value can satisfy no lower or upper bound.
const double undefined = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// A display over a level table of its own, with a full scale of 10 so that raw values are
// already display values.
struct Display
{
    // The widget is given the address of the member table, so a Display must stay where it was
    // built while the widget uses that pointer.
    explicit Display(const QVector<AlertLevel> &levels = {}, const QSize &size = QSize(420, 220))
    {
        table.levels = levels;
        widget.setFullScale(10.0);
        widget.setLevelTable(&table);
        widget.resize(size);
    }

    // grab() paints synchronously into a pixmap, so no window has to be shown and no event loop
    // has to run before the pixels are read.
    QImage picture() { return widget.grab().toImage(); }
    // Finds the timer through the parent-child tree, so the widget must own it as a child; without
    // one the result is null.
    QTimer *blinkTimer() const { return widget.findChild<QTimer *>(); }
    void push(const QVector<double> &values)
    {
        for (double v : values)
            widget.pushValue(v);
    }
    // A new value and the background that the repaint gives it.
    QColor showValue(double v);
    // Advances the blink by one phase without waiting for the timer. The slot is called by name,
    // so renaming it compiles but fails here at run time. QVERIFY returns from this helper only,
    // and the calling test goes on after a failure.
    void blinkTick() { QVERIFY(QMetaObject::invokeMethod(&widget, "alarmCycle")); }

    // Declared before the widget so that it is destroyed after it; the widget's pointer to the
    // table then stays valid for the widget's whole life.
    AlertLevelTable table;
    aICDisp widget;
};

// A corner that neither the grid, the readout nor a trace in 0 to 10 reaches.
QColor backgroundOf(const QImage &image)
{
    return image.pixelColor(1, 1);
}

QColor Display::showValue(double v)
{
    widget.pushValue(v);
    return backgroundOf(picture());
}

// The bounding box of the readout's dark pixels.
QRect inkOf(const QImage &image)
{
    // Starts as a null rectangle, which uniting with the first dark pixel replaces. It stays null
    // if the image has no dark pixel.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel is dark if its strongest channel is below 128. Grid (220), trace (255 in
            // blue) and the level colours (160 or more in one channel) all fail this, which leaves
            // black text and the darker part of its smoothed edges.
            if (std::max({ c.red(), c.green(), c.blue() }) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

// Compares exactly, so a blended pixel does not count. The region must lie inside the image; its
// right and bottom edges are inclusive, as QRect defines them.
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
    // Returning false lets the event continue to the watched object, so counting does not change
    // how it is handled.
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
        return false;
    }
};

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void background_data();
    void background();
    void lookupLevel_data();
    void lookupLevel();

    void grid();
    void trace_data();
    void trace();
    void fullScaleZero_data();
    void fullScaleZero();
    void historyKeepsTheLast200();
    void readoutPlacement_data();
    void readoutPlacement();

    void blinkPhases();
    void steadyToBlinkingAndBack();
    void blinkingToBlinkingKeepsIntervalAndPhase();
    void leavingAllLevelsWhileBlinking();
    void alertPerTick_data();
    void alertPerTick();
    void withoutLevels_data();
    void withoutLevels();
    void nonPositiveCycle_data();
    void nonPositiveCycle();

    void mouseEventsEndAtTheDisplay_data();
    void mouseEventsEndAtTheDisplay();
};

namespace {

// Two adjacent bands and a third, listed last, that overlaps both.
QVector<AlertLevel> overlappingBands()
{
    // The bands are 0 to 5, 5 to 10 and 2 to 8. The first two cover the third completely, so blue
    // or level 3 in a result would mean that the list order was not respected.
    return { steadyLevel(0, 5, red, 1, false), steadyLevel(5, 10, green, 2, true),
             steadyLevel(2, 8, blue, 3, true) };
}

} // namespace

// These rows also serve lookupLevel, so the painted background and the lookup are held to the same
// answers. Level 0 stands for no level and goes with white.
void DisplayTest::background_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("eventOnActivated");
    QTest::addColumn<QColor>("colour");

    // The bands are half open: 5.0 falls in the second, 4.999 still in the first, and 10.0 in
    // none.
    QTest::newRow("in the first level") << 1.0 << 1 << false << red;
    QTest::newRow("lower bound belongs to the level") << 5.0 << 2 << true << green;
    QTest::newRow("just below the upper bound") << 4.999 << 1 << false << red;
    QTest::newRow("upper bound belongs to no level") << 10.0 << 0 << false << white;
    // 3.0 lies in the first band and in the third; 7.5 lies in the second and in the third. In
    // both cases the earlier entry decides.
    QTest::newRow("overlap: the first listed wins") << 3.0 << 1 << false << red;
    QTest::newRow("overlap with the next level") << 7.5 << 2 << true << green;
    QTest::newRow("below every level") << -0.1 << 0 << false << white;
    QTest::newRow("undefined value") << undefined << 0 << false << white;
}

void DisplayTest::background()
{
    QFETCH(double, value);
    QFETCH(QColor, colour);
    Display display(overlappingBands());
    // A single value draws no trace, so the sampled corners show nothing but background.
    display.push({ value });
    const QImage image = display.picture();
    QCOMPARE(backgroundOf(image), colour);
    // The opposite corner lies beyond the grid's last column, 410, and last row, 210, and shows
    // that the colour fills the whole widget.
    QCOMPARE(image.pixelColor(418, 218), colour);
}

void DisplayTest::lookupLevel_data()
{
    background_data();
}

// What the panel's level check sees; a value in no level leaves the flag as it was.
void DisplayTest::lookupLevel()
{
    QFETCH(double, value);
    QFETCH(int, level);
    QFETCH(bool, eventOnActivated);
    QFETCH(QColor, colour);
    Display display(overlappingBands());
    // Running with both starting values tells a flag that was left alone from one that was
    // overwritten with a fixed value.
    for (const bool before : { false, true }) {
        bool flag = before;
        QColor shown;
        QCOMPARE(display.widget.lookupLevel(value, &flag, &shown), level);
        QCOMPARE(flag, level == 0 ? before : eventOnActivated);
        // The colour is written even when no level matches: it starts as an invalid QColor and
        // must come back white.
        QCOMPARE(shown, colour);
        flag = before;
        // The colour argument may be left out; level and flag must come out the same.
        QCOMPARE(display.widget.lookupLevel(value, &flag), level);
        QCOMPARE(flag, level == 0 ? before : eventOnActivated);
    }
}

void DisplayTest::grid()
{
    Display display;
    // The blank tens digit of " 0.5" leaves the left of the readout free.
    display.push({ 0.5 });
    const QImage image = display.picture();
    // The margin of 3 pixels takes in smoothed glyph edges that are too light for inkOf to count.
    const QRect readout = inkOf(image).adjusted(-3, -3, 3, 3);
    // Keeps column 12 clear of the readout, because the row scan at the end of this test reads
    // that column from top to bottom.
    QVERIFY(readout.left() > 12);
    QVERIFY(readout.top() > 10 && readout.bottom() < 210);

    for (int k = 0; k <= 10; ++k) {
        // Eleven rows from y = 210 for k = 0 up to y = 10 for k = 10. Each runs from x = 10 to x =
        // 410 inclusive, with white at 9 and 411.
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

void DisplayTest::trace_data()
{
    // Sample i lies at x = 10 + 2i, a value v at y = 210 - 20v truncated toward zero.
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<Points>("traced"); // pixels in the trace colour
    QTest::addColumn<Regions>("reached"); // regions with some pixel in the trace colour
    QTest::addColumn<Regions>("clear"); // regions without any

    // 210 - 20 * 2.345 = 163.1, which gives row 163. The clear regions frame the line, proving it
    // one pixel high and ending exactly at the second sample, x = 12.
    QTest::newRow("2.345 lies at 163")
        << QVector<double> { 2.345, 2.345 } << Points { { 10, 163 }, { 11, 163 }, { 12, 163 } }
        << Regions {}
        << Regions { { 9, 162, 5, 1 }, { 9, 164, 5, 1 }, { 9, 163, 1, 1 }, { 13, 163, 1, 1 } };
    // 210 - 20 * 2.32 = 163.6; rounding would put the line at 164, which must stay clear.
    QTest::newRow("truncated, not rounded (163.6)")
        << QVector<double> { 2.32, 2.32 } << Points { { 10, 163 }, { 12, 163 } } << Regions {}
        << Regions { { 9, 164, 5, 1 } };
    // 210 - 20 * 10.53 = -0.6, which truncates to row 0. Rounding down would give -1 and lose the
    // line above the picture.
    QTest::newRow("truncated toward zero above the top (-0.6)")
        << QVector<double> { 10.53, 10.53 } << Points { { 10, 0 }, { 12, 0 } } << Regions {}
        << Regions {};
    Points ramp;
    for (int i = 0; i <= 10; ++i)
        ramp << QPoint(10 + 2 * i, 210 - 20 * i);
    QTest::newRow("samples 2 pixels apart")
        << QVector<double> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << ramp << Regions {} << Regions {};
    QTest::newRow("one value draws no trace")
        << QVector<double> { 5 } << Points {} << Regions {} << Regions { { 0, 0, 420, 220 } };

    // The samples around the middle one: value 5 lies at y = 110, and samples 0, 1, 3 and 4 at x =
    // 10, 12, 16 and 18. The middle sample belongs at x = 14, so its spike must meet the picture's
    // edge between 12 and 16.
    const Points beside { { 10, 110 }, { 12, 110 }, { 16, 110 }, { 18, 110 } };
    const QRect topEdge(12, 0, 5, 1);
    const QRect bottomEdge(12, 219, 5, 1);
    // Columns 13 to 15 must be empty over the full height: neither neighbour may be joined to the
    // gap or to the other across it.
    QTest::newRow("undefined value breaks the trace")
        << QVector<double> { 5, 5, undefined, 5, 5 } << beside << Regions {}
        << Regions { { 13, 0, 3, 220 } };
    QTest::newRow("only undefined values")
        << QVector<double> { undefined, undefined, undefined } << Points {} << Regions {}
        << Regions { { 0, 0, 420, 220 } };
    // 1e8 gives y = -1,999,999,790, which still fits a 32-bit int.
    QTest::newRow("large value within an int's range")
        << QVector<double> { 5, 5, 1e8, 5, 5 } << beside << Regions { topEdge } << Regions {};
    // Here y is about -2e13. Converting a double outside an int's range is undefined in C++, so
    // this row and the next two demand a spike to the top edge where a plain cast promises
    // nothing.
    QTest::newRow("value beyond an int's range")
        << QVector<double> { 5, 5, 1e12, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("enormous value")
        << QVector<double> { 5, 5, 1e300, 5, 5 } << beside << Regions { topEdge } << Regions {};
    QTest::newRow("infinite value")
        << QVector<double> { 5, 5, infinity, 5, 5 } << beside << Regions { topEdge } << Regions {};
    // The mirror case: y = 2,000,000,210 still fits an int, and the spike must reach the last row,
    // 219.
    QTest::newRow("large negative value within an int's range")
        << QVector<double> { 5, 5, -1e8, 5, 5 } << beside << Regions { bottomEdge } << Regions {};
    QTest::newRow("enormous negative value")
        << QVector<double> { 5, 5, -1e300, 5, 5 } << beside << Regions { bottomEdge } << Regions {};
    QTest::newRow("negative infinity") << QVector<double> { 5, 5, -infinity, 5, 5 } << beside
                                       << Regions { bottomEdge } << Regions {};
}

void DisplayTest::trace()
{
    QFETCH(QVector<double>, values);
    QFETCH(Points, traced);
    QFETCH(Regions, reached);
    QFETCH(Regions, clear);
    Display display;
    display.push(values);
    const QImage image = display.picture();
    for (const QPoint &p : traced)
        QVERIFY2(image.pixelColor(p) == traceColour, where(p.x(), p.y()));
    for (const QRect &r : reached)
        QVERIFY2(holdsColour(image, r, traceColour), where(r.x(), r.y()));
    for (const QRect &r : clear)
        QVERIFY2(!holdsColour(image, r, traceColour), where(r.x(), r.y()));
}

void DisplayTest::fullScaleZero_data()
{
    QTest::addColumn<double>("raw");
    QTest::newRow("positive value") << 5.0;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative value") << -5.0;
}

// Every value becomes infinite or undefined: the picture is the background and the grid.
void DisplayTest::fullScaleZero()
{
    QFETCH(double, raw);
    // The green level spans 0 to 10, so a raw 0 or 5 that survived as an ordinary value in that
    // range would colour the background.
    Display display({ steadyLevel(0, 10, green) });
    display.widget.setFullScale(0.0);
    // Three values, because a single one would draw no trace in any case.
    display.push({ raw, raw, raw });
    const QImage image = display.picture();
    QCOMPARE(backgroundOf(image), white);
    // A raw 0 drawn as 0 would cover this grid pixel with the trace.
    QCOMPARE(image.pixelColor(10, 210), gridColour);
    QVERIFY(!holdsColour(image, image.rect(), traceColour));
}

void DisplayTest::historyKeepsTheLast200()
{
    Display display;
    display.push({ 0.0 });
    // Starts at 1 because the zero is already in, so the history is now exactly full. The zero
    // marks the oldest sample.
    for (int i = 1; i < aICDisp::historyCapacity; ++i)
        display.push({ 5.0 });
    QImage image = display.picture();
    // The oldest sample, value 0, lies at x = 10 and y = 210; the newest, index 199, at x = 10 + 2
    // * 199 = 408.
    QCOMPARE(image.pixelColor(10, 210), traceColour);
    QCOMPARE(image.pixelColor(408, 110), traceColour);

    // One value more than fits drops the zero and moves the rest one place left. The first column
    // now shows a 5 at y = 110, and the 7 lies at x = 408, y = 210 - 140 = 70.
    display.push({ 7.0 });
    image = display.picture();
    QCOMPARE(image.pixelColor(10, 210), gridColour);
    QCOMPARE(image.pixelColor(10, 110), traceColour);
    QCOMPARE(image.pixelColor(406, 110), traceColour);
    QCOMPARE(image.pixelColor(408, 70), traceColour);
    // The trace must not grow to the right of the newest sample's column.
    QVERIFY(!holdsColour(image, QRect(409, 0, 11, 220), traceColour));
}

void DisplayTest::readoutPlacement_data()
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
void DisplayTest::readoutPlacement()
{
    QFETCH(QSize, size);
    QFETCH(bool, widthLimited);
    Display display({}, size);
    display.push({ 12.345 }); // a tens digit, so that the ink starts where the text does
    const QImage image = display.picture();
    // Makes sure there is a readout at all, since the measurements below mean nothing for a null
    // rectangle.
    QVERIFY(holdsColour(image, image.rect(), black));
    const QRect ink = inkOf(image);
    const int left = ink.left();
    // QRect::right() is the last column inside the rectangle, so this counts the empty columns
    // beside the ink. In a width of 420, ink ending at column 409 leaves 10.
    const int right = size.width() - 1 - ink.right();
    const int top = ink.top();
    const int bottom = size.height() - 1 - ink.bottom();
    if (widthLimited) {
        // The limits are shares of the size, leaving room for the blank space that a font keeps
        // around its glyphs. For a width of 420 they allow less than 33.6 pixels on the left and
        // 63 on the right.
        QVERIFY2(left < size.width() * 0.08, QByteArray::number(left));
        QVERIFY2(right < size.width() * 0.15, QByteArray::number(right));
        QVERIFY2(std::abs(top - bottom) < ink.height() * 0.2,
                 QByteArray::number(top) + " above, " + QByteArray::number(bottom) + " below");
    } else {
        QVERIFY2(ink.height() > size.height() * 0.55, QByteArray::number(ink.height()));
        QVERIFY2(std::abs(left - right) < ink.width() * 0.2,
                 QByteArray::number(left) + " left, " + QByteArray::number(right) + " right");
    }
}

void DisplayTest::blinkPhases()
{
    // With a period of a minute the timer does not tick by itself during the test, so each phase
    // change comes from blinkTick.
    Display display({ blinkingLevel(0, 10, red, blue, 60000) });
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

void DisplayTest::steadyToBlinkingAndBack()
{
    Display display({ steadyLevel(0, 5, red), blinkingLevel(5, 10, yellow, blue, 20) });
    QTimer *timer = display.blinkTimer();
    QVERIFY(timer);
    QVERIFY(!timer->isSingleShot());
    // The timer exists from the start but stays idle until a value falls into a blinking level.
    QVERIFY(!timer->isActive());

    QCOMPARE(display.showValue(2), red);
    QVERIFY(!timer->isActive());
    // The first colour is certain despite the 20 ms period: timers fire from the event loop, which
    // does not run between the push and the grab.
    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    // Runs the event loop and paints anew at each try, so this phase change comes from the real
    // timer.
    QTRY_COMPARE_WITH_TIMEOUT(backgroundOf(display.picture()), blue, 5000);

    QCOMPARE(display.showValue(2), red);
    QVERIFY(!timer->isActive());
    // The blink starts over in its first colour.
    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(timer->isActive());
}

void DisplayTest::blinkingToBlinkingKeepsIntervalAndPhase()
{
    Display display(
        { blinkingLevel(0, 5, red, blue, 40000), blinkingLevel(5, 10, green, yellow, 70000) });
    QCOMPARE(display.showValue(2), red);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), blue);

    // The second level is entered in the second phase, so it shows its second colour, yellow, and
    // not green.
    QCOMPARE(display.showValue(7), yellow);
    QVERIFY(display.blinkTimer()->isActive());
    // Still the first level's period; moving between blinking levels does not restart the timer
    // with 70000.
    QCOMPARE(display.blinkTimer()->interval(), 40000);
    display.blinkTick();
    QCOMPARE(backgroundOf(display.picture()), green);
}

void DisplayTest::leavingAllLevelsWhileBlinking()
{
    Display display({ blinkingLevel(5, 10, red, blue, 20, true) });
    QCOMPARE(display.showValue(7), red);
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QCOMPARE(display.showValue(20), white);
    // A value in no level turns the background white but, unlike a steady level, does not stop the
    // timer; its ticks go on raising alerts.
    QVERIFY(display.blinkTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(alerts.count() >= 2, 5000);
    QCOMPARE(backgroundOf(display.picture()), white);
}

void DisplayTest::alertPerTick_data()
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
    // 2 starts an alerting blink and 7 moves to the quiet one while the timer keeps running, so
    // the ticks go on but the alerts must end.
    QTest::newRow("into a quiet blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 2, 7 } << false;
    QTest::newRow("into an asking blink: the last match decides")
        << QVector<AlertLevel> { asking, quiet } << QVector<double> { 7, 2 } << true;
    QTest::newRow("a value in no level keeps asking")
        << QVector<AlertLevel> { asking } << QVector<double> { 2, 20 } << true;
}

void DisplayTest::alertPerTick()
{
    QFETCH(QVector<AlertLevel>, levels);
    QFETCH(QVector<double>, values);
    QFETCH(bool, alerting);
    Display display(levels);
    for (double v : values) {
        display.widget.pushValue(v);
        bool eventOnActivated = false;
        // The result is dropped; the call is there so that the display goes through the same
        // sequence as in the panel, and the alert count is what gets judged.
        display.widget.lookupLevel(v, &eventOnActivated);
    }
    // Both spies are attached before the event loop runs, so they see the same ticks from the
    // first one on.
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QSignalSpy ticks(display.blinkTimer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);
    // More than three ticks may have arrived by now, so the alerts are compared with the actual
    // tick count and not with 3.
    QCOMPARE(alerts.count(), alerting ? ticks.count() : 0);
}

void DisplayTest::withoutLevels_data()
{
    QTest::addColumn<bool>("tableSet");
    QTest::newRow("empty table") << true;
    QTest::newRow("no table") << false;
}

void DisplayTest::withoutLevels()
{
    QFETCH(bool, tableSet);
    Display display;
    if (!tableSet)
        display.widget.setLevelTable(nullptr);
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    // Without levels, no value may colour the background, match a level or start the timer,
    // whether the table is empty or null.
    for (double v : { 1.0, 7.0, 20.0, -3.0 }) {
        QCOMPARE(display.showValue(v), white);
        bool eventOnActivated = false;
        QCOMPARE(display.widget.lookupLevel(v, &eventOnActivated), 0);
        QVERIFY(!display.blinkTimer()->isActive());
    }
    // Runs the event loop for a while, so that a timer started by mistake would have the chance to
    // raise an alert.
    QTest::qWait(50);
    QCOMPARE(alerts.count(), 0);
}

void DisplayTest::nonPositiveCycle_data()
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
void DisplayTest::nonPositiveCycle()
{
    QFETCH(int, cycle);
    QFETCH(int, interval);
    Display display({ blinkingLevel(0, 10, red, blue, cycle, true) });
    QSignalSpy alerts(&display.widget, &aICDisp::alert);
    QCOMPARE(display.showValue(5), red);
    QVERIFY(display.blinkTimer()->isActive());
    QCOMPARE(display.blinkTimer()->interval(), interval);
    // 200 ms is well short of the 1000 ms fallback, so no alert is due yet, while a period of 0
    // would have produced many. The positive rows are left out because a 1 ms blink rightly alerts
    // within that time.
    if (cycle <= 0) {
        QTest::qWait(200);
        QCOMPARE(alerts.count(), 0);
    }
}

void DisplayTest::mouseEventsEndAtTheDisplay_data()
{
    QTest::addColumn<bool>("display");
    // A plain frame passes them on, which shows that the log sees them.
    QTest::newRow("plain frame") << false;
    QTest::newRow("display") << true;
}

void DisplayTest::mouseEventsEndAtTheDisplay()
{
    QFETCH(bool, display);
    QWidget parent;
    // Qt delivers a move without a pressed button only to widgets that track the mouse. Parent and
    // child both need it, or the plain frame's log would hold 3 events and not 4.
    parent.setMouseTracking(true);
    // The parent owns the child and deletes it at the end of the test. The cast gives both
    // branches a common type.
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

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
