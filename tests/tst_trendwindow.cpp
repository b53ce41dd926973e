/*
 * Drives a trend window over a prepared history with mouse and wheel events, appended values and
 * exports, and checks the axes, texts and pixels that result. Most tests build a Rig, which fills
 * the history up to a fixed `end` and gives the window a manual clock, so that timed redraws come
 * when the test advances it. Positions on the canvas are worked out from the plot's present scale
 * maps, so a point has to be computed after the zoom it belongs to, and the edges expected of a
 * zoom before it. The last two tests go through TrendWindow::open() instead, for the lifetime of
 * the windows.
 */
#include "CsvReader.h"
#include "TrendFixture.h"
#include "clock/ManualClock.h"
#include "history/AlarmHistory.h"
#include "history/ChannelHistory.h"
#include "trend/AlarmMarkItem.h"
#include "trend/TrendPicture.h"
#include "trend/TrendReadout.h"
#include "trend/TrendWindow.h"

#include <QPushButton>
#include <QtTest>
#include <qwt_date_scale_draw.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_widget.h>

#include <memory>

using namespace TrendFixture;

namespace {

// Local time on a fixed day, because titles, headings and readout lines are compared as local
// dates and times of day written out in the tests.
const qint64 end = QDateTime(QDate(2026, 12, 18), QTime(18, 0)).toMSecsSinceEpoch();

// A history of the fixture and its window, shown, with an alarm history that starts empty.
struct Rig
{
    // `trend` is taken by value: the constructor changes its alarm pointer, and the caller's
    // description stays as it was.
    explicit Rig(TrendChannel trend = channel())
        : history(12)
    {
        fill(history, end);
        // Set before the window is made from `trend`. The pointer leads to this rig's own list, so
        // a test can append marks after the window is open.
        trend.alarms = &alarms;
        window = std::make_unique<TrendWindow>(&history, trend, nullptr, &clock);
        window->show();
    }

    // Shows `spanMs` about `middleMs`, as the window draws it.
    void showAbout(qint64 middleMs, qint64 spanMs) const
    {
        // Qwt applies a new axis scale at the next update of the axes. Without the replot below,
        // canvasMap(), and with it pointAt(), would still answer for the old span.
        window->plot()->setAxisScale(QwtPlot::xBottom, double(middleMs - spanMs / 2),
                                     double(middleMs + spanMs / 2));
        window->plot()->replot();
    }
    // Holds for the scales shown at the time of the call; after a zoom or a pan the same time and
    // value lie at another pixel.
    QPoint pointAt(qint64 ms, double value) const
    {
        return QPoint(qRound(timeMap().transform(double(ms))), qRound(valueMap().transform(value)));
    }

    QWidget *canvas() const { return window->plot()->canvas(); }
    QwtScaleMap timeMap() const { return window->plot()->canvasMap(QwtPlot::xBottom); }
    QwtScaleMap valueMap() const { return window->plot()->canvasMap(QwtPlot::yLeft); }
    // The difference timeAt(1) - timeAt(0) is the time one pixel covers, which the tests use as
    // their tolerance.
    double timeAt(int x) const { return timeMap().invTransform(x); }

    // Members are destroyed in reverse order, so `window` has to stay last: it holds pointers to
    // the clock, the alarms and the history, which must outlive it.
    ManualClock clock;
    AlarmHistory alarms;
    ChannelHistory history;
    std::unique_ptr<TrendWindow> window;
};

// QTest::mouseMove() takes neither a held button nor modifiers, so the event is built by hand: no
// button changes in a move, while the left one is among those held down.
void move(QWidget *widget, const QPoint &to, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// A left drag in steps, as a hand makes it.
void drag(QWidget *widget, const QPoint &from, const QPoint &to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The press, each move and the release carry the same modifiers, so a drag with Shift is one
    // from its first event to its last.
    QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
    // The fourth step is the full difference, so the moves end at `to` itself: from x 500 to 300
    // they go by 450, 400 and 350.
    for (int step = 1; step <= 4; ++step)
        move(widget, from + (to - from) * step / 4, modifiers);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
}

// Qt counts a wheel's turn in eighths of a degree, and 120 of them are one notch of a common mouse
// wheel. Positive notches zoom in here, negative ones out.
void turnWheel(QWidget *widget, const QPoint &at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The tolerance is absolute, in the caller's own unit (milliseconds, display or raw values), and a
// difference of just that size still passes.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// Makes the messages of failed checks readable, as the axis keeps its ends as milliseconds in a
// double.
QString spanText(const QwtInterval &interval)
{
    return QStringLiteral("%1 .. %2")
        .arg(
            QDateTime::fromMSecsSinceEpoch(qint64(interval.minValue())).toString(Qt::ISODateWithMs),
            QDateTime::fromMSecsSinceEpoch(qint64(interval.maxValue()))
                .toString(Qt::ISODateWithMs));
}

// Limits instead of one exact colour, so slightly blended edge pixels count too. A pixel half
// blended with white has a green of about 127 and does not count.
bool isTrace(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
}

// A text without an offset from UTC is read as local time, the same footing as `end`.
qint64 msOf(const QString &time)
{
    return QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Written with milliseconds, in the form that msOfClock() reads back. Within Rig the name `clock`
// means the member instead.
QString clock(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// The time of day a readout line starts with, on the day of `end`.
qint64 msOfClock(const QString &line)
{
    // The pattern is 12 characters long, so left(12) cuts off what follows the time. The date is
    // put in by hand: 17:40 comes back right, but a time after midnight would come back a day
    // early.
    return QDateTime(QDate(2026, 12, 18),
                     QTime::fromString(line.left(12), QStringLiteral("HH:mm:ss.zzz")))
        .toMSecsSinceEpoch();
}

// Text, not the trace nor the bands nor the alarm marks.
bool isDark(QRgb pixel)
{
    // qGray() weighs red, green and blue 11, 16 and 5 parts in 32. The faintest pixel isTrace()
    // takes has red and blue of 201, which alone give 201 × 16 / 32 = 100, well above 40.
    return qGray(pixel) < 40;
}

int darkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // Cut to the image, since a pixel outside it cannot be read. If nothing is left, the rectangle
    // is empty, the loops do not run and the count is 0.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += isDark(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// One common format for the pictures: QImage's comparison takes two images of different formats as
// different, even if they look alike.
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The trend window: its title and axes, zoom, pan and reset through real mouse and wheel
// events on its canvas, following new values, its exports, and its picture.
class TrendWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in `_data` as a test. It fills the table for the slot
    // whose name it extends, which then runs once a row, so the two have to be renamed together.
    void titleAndAxes_data();
    void titleAndAxes();
    void timeLabelsFollowTheSpan_data();
    void timeLabelsFollowTheSpan();
    void rawAxisFollowsTheDisplayAxis();
    void wheelZoomsTimeAboutTheMouse();
    void dragPans();
    void shiftDragZoomsIntoTheBox();
    void resetShowsTheWholeHistory();
    void followsNewValuesUnlessZoomedIntoThePast();
    void csvExportIsTheHistory();
    void pngExport();
    void failedExportNamesTheReason();
    void pictureShowsBandsTraceAndGaps();
    void readoutFollowsTheMouse_data();
    void readoutFollowsTheMouse();
    void alarmMarks_data();
    void alarmMarks();
    void crowdedMarksAreCounted();
    void bandNamesBesideTheScale();
    void oneWindowPerHistory();
    void endOfTheHistoryClosesTheWindow();
};

void TrendWindowTest::titleAndAxes_data()
{
    // The raw axis needs both things: an empty unit or a full scale of 0 leaves it off.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<bool>("rawAxis");
    QTest::newRow("unit") << "counts" << 1000.0 << true;
    QTest::newRow("no unit") << "" << 1000.0 << false;
    QTest::newRow("unit, full scale 0") << "counts" << 0.0 << false;
}

void TrendWindowTest::titleAndAxes()
{
    QFETCH(QString, unit);
    QFETCH(double, fullScale);
    TrendChannel trend = channel(unit);
    trend.fullScale = fullScale;
    Rig rig(trend);
    QCOMPARE(rig.window->windowTitle(), QString::fromUtf8("Trend — Ramp"));
    QVERIFY(rig.window->isWindow());
    QwtPlot *plot = rig.window->plot();
    QVERIFY(plot->axisEnabled(QwtPlot::xBottom));
    QVERIFY(plot->axisEnabled(QwtPlot::yLeft));
    // The cast gives null if the axis has some other kind of scale draw, which the check below
    // catches before the pointer is used.
    const auto *timeLabels
        = dynamic_cast<const QwtDateScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom));
    QVERIFY(timeLabels);
    QCOMPARE(timeLabels->timeSpec(), Qt::LocalTime);
    // The expected date goes through QLocale too, so the names of day and month agree whatever
    // language the machine is set to.
    QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(),
             QStringLiteral("Local time, %1")
                 .arg(QLocale().toString(QDate(2026, 12, 18), QStringLiteral("ddd d MMM yyyy"))));
    QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(),
             QStringLiteral("Display value (full scale = 10)"));
    QTEST(plot->axisEnabled(QwtPlot::yRight), "rawAxis");
    // The raw axis's title is the bare unit; it is looked at only in the row that has the axis.
    if (plot->axisEnabled(QwtPlot::yRight))
        QCOMPARE(plot->axisTitle(QwtPlot::yRight).text(), unit);
}

void TrendWindowTest::timeLabelsFollowTheSpan_data()
{
    // The labels get coarser as the span grows: milliseconds go first, then seconds, and at a week
    // the day replaces the time of day.
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<QString>("format");
    QTest::newRow("two seconds") << qint64(2000) << "hh:mm:ss.zzz";
    QTest::newRow("a minute") << qint64(60 * 1000) << "hh:mm:ss";
    QTest::newRow("an hour") << qint64(3600 * 1000) << "hh:mm";
    QTest::newRow("twelve hours") << qint64(12 * 3600 * 1000) << "hh:mm";
    QTest::newRow("a week") << qint64(7 * 24 * 3600 * 1000) << "ddd d MMM";
}

// The time axis labels its ticks as finely as the span shown asks.
void TrendWindowTest::timeLabelsFollowTheSpan()
{
    QFETCH(qint64, spanMs);
    QFETCH(QString, format);
    Rig rig;
    QwtPlot *plot = rig.window->plot();
    plot->setAxisScale(QwtPlot::xBottom, double(end - spanMs), double(end));
    // Works out the new ticks without drawing. Until then the scale draw still holds the ticks of
    // the span before.
    plot->updateAxes();
    const QwtScaleDraw *labels = plot->axisScaleDraw(QwtPlot::xBottom);
    const QList<double> ticks = labels->scaleDiv().ticks(QwtScaleDiv::MajorTick);
    QVERIFY(!ticks.isEmpty());
    // Where the ticks fall is Qwt's choice, so the expected text is made from the first tick's own
    // time and only the format is fixed.
    QCOMPARE(labels->label(ticks.first()).text(),
             QDateTime::fromMSecsSinceEpoch(qint64(ticks.first())).toString(format));
}

void TrendWindowTest::rawAxisFollowsTheDisplayAxis()
{
    Rig rig;
    QwtPlot *plot = rig.window->plot();
    // A drag with Shift changes the time axis and the display axis at once; the raw axis has to
    // come along.
    drag(rig.canvas(), QPoint(100, 60), QPoint(300, 200), Qt::ShiftModifier);
    const QwtInterval display = plot->axisInterval(QwtPlot::yLeft);
    const QwtInterval raw = plot->axisInterval(QwtPlot::yRight);
    // Makes sure that the zoom took place, or the two comparisons below could pass on axes that
    // never moved.
    QVERIFY(display.width() < 9.0);
    // One display unit is 100 raw units here, so a display span of 2 to 7 would need a raw one of
    // 200 to 700.
    QCOMPARE(raw.minValue(), display.minValue() * 100.0);
    QCOMPARE(raw.maxValue(), display.maxValue() * 100.0);
}

void TrendWindowTest::wheelZoomsTimeAboutTheMouse()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const QwtInterval before = rig.window->visibleTime();
    const QwtInterval valuesBefore = rig.window->plot()->axisInterval(QwtPlot::yLeft);
    // Away from the middle, so that a zoom about the centre of the canvas would move the time
    // under the mouse and fail.
    const int x = rig.canvas()->width() * 3 / 4;
    const double anchor = rig.timeAt(x);
    turnWheel(rig.canvas(), QPoint(x, 100), 1);
    const QwtInterval after = rig.window->visibleTime();
    // One notch in leaves 0.8 of the span: 10 hours would become 8. The tolerance is 1 ms.
    QVERIFY2(near(after.width(), before.width() * 0.8, 1.0), qPrintable(spanText(after)));
    // The scale has changed by now, so timeAt(x) reads the new map; the time under the mouse may
    // be off by at most one pixel's worth.
    QVERIFY(near(rig.timeAt(x), anchor, rig.timeAt(1) - rig.timeAt(0)));
    QCOMPARE(rig.window->plot()->axisInterval(QwtPlot::yLeft), valuesBefore);
    // Two notches out after one in: 0.8 / 0.8 / 0.8 is 1 / 0.8, so the span ends at 1.25 times the
    // first one, wider than at the start.
    turnWheel(rig.canvas(), QPoint(x, 100), -2);
    QVERIFY(near(rig.window->visibleTime().width(), before.width() / 0.8, 1.0));
}

void TrendWindowTest::dragPans()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const QwtInterval before = rig.window->visibleTime();
    // Measured before the drag, and still good after it, as panning keeps the width of the span.
    const double perPixel = rig.timeAt(1) - rig.timeAt(0);
    // 200 pixels to the left at one height, so the expected shift is 200 times the time a pixel
    // covers.
    drag(rig.canvas(), QPoint(500, 150), QPoint(300, 150));
    const QwtInterval after = rig.window->visibleTime();
    // Dragging the chart to the left brings later times into view.
    QVERIFY2(near(after.minValue() - before.minValue(), 200 * perPixel, 2 * perPixel),
             qPrintable(spanText(after)));
    QVERIFY(near(after.width(), before.width(), 1.0));
}

void TrendWindowTest::shiftDragZoomsIntoTheBox()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // The edges of the box are turned into times and values first, because the drag itself changes
    // the maps they are read from.
    const double from = rig.timeAt(200);
    const double to = rig.timeAt(400);
    // Pixels count downwards and values upwards, so the smaller y of 100 is the upper end of the
    // value range.
    const double high = rig.valueMap().invTransform(100);
    const double low = rig.valueMap().invTransform(250);
    const double perPixel = rig.timeAt(1) - rig.timeAt(0);
    drag(rig.canvas(), QPoint(200, 100), QPoint(400, 250), Qt::ShiftModifier);
    const QwtInterval time = rig.window->visibleTime();
    QVERIFY2(near(time.minValue(), from, perPixel) && near(time.maxValue(), to, perPixel),
             qPrintable(spanText(time)));
    const QwtInterval values = rig.window->plot()->axisInterval(QwtPlot::yLeft);
    QVERIFY(near(values.minValue(), low, 0.1) && near(values.maxValue(), high, 0.1));
    QVERIFY(!rig.window->isFollowing());
    // And again, deeper: every box zooms, however many came before.
    for (int i = 0; i < 3; ++i)
        drag(rig.canvas(), QPoint(200, 100), QPoint(400, 250), Qt::ShiftModifier);
    // Each box keeps 200 pixels of the canvas's width. On a canvas 800 pixels wide that is a
    // quarter, and three boxes leave 1/64 of the span, so a tenth is an easy limit.
    QVERIFY(rig.window->visibleTime().width() < time.width() / 10);
}

void TrendWindowTest::resetShowsTheWholeHistory()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const QwtInterval whole = rig.window->visibleTime();
    QVERIFY(whole.minValue() <= double(rig.history.oldestMs()));
    QVERIFY(whole.maxValue() >= double(rig.history.newestMs()));
    // The view holds the history from its oldest to its newest value, and this bounds the margin
    // it may add round them.
    QVERIFY(whole.width() < 12.5 * hourMs);
    // A box, a wheel zoom and a pan in turn, so that the reset has to undo all three.
    drag(rig.canvas(), QPoint(200, 100), QPoint(400, 250), Qt::ShiftModifier);
    turnWheel(rig.canvas(), QPoint(300, 100), 3);
    drag(rig.canvas(), QPoint(300, 150), QPoint(500, 150));
    // Without a view that has really changed, the comparison after the reset would prove nothing.
    QVERIFY(rig.window->visibleTime().width() < whole.width() / 2);
    auto *reset = rig.window->findChild<QPushButton *>(QStringLiteral("reset"));
    QVERIFY(reset);
    QTest::mouseClick(reset, Qt::LeftButton);
    // No value came in meanwhile, so the reset has to arrive at the very span the window opened
    // with.
    QCOMPARE(rig.window->visibleTime(), whole);
    QVERIFY(rig.window->isFollowing());
}

void TrendWindowTest::followsNewValuesUnlessZoomedIntoThePast()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // Counts from the newest value, so the times keep rising from call to call. The value goes
    // straight into the history; the window shows it when the clock lets it redraw. The time is
    // returned as a double to be compared with the axis.
    const auto append = [&rig](qint64 afterNewest) {
        const qint64 ms = rig.history.newestMs() + afterNewest;
        rig.history.append(ms, 500.0, 5.0, 2);
        return double(ms);
    };
    // The whole history grows with the values, at the next redraw and not before.
    const QwtInterval before = rig.window->visibleTime();
    double newest = append(30 * secondMs);
    // One millisecond short of the interval the view must still be the old one; the single
    // millisecond after that brings the redraw.
    rig.clock.advance(TrendWindow::redrawIntervalMs - 1);
    QCOMPARE(rig.window->visibleTime(), before);
    rig.clock.advance(1);
    QVERIFY(rig.window->visibleTime() != before);
    QVERIFY(rig.window->visibleTime().maxValue() >= newest);
    // Zoomed in at the right edge, the span slides along.
    turnWheel(rig.canvas(), QPoint(rig.canvas()->width() - 2, 100), 4);
    // The wheel zooms about the mouse, so turning it two pixels from the right edge keeps the
    // newest values in view, and with them the following.
    QVERIFY(rig.window->isFollowing());
    const double span = rig.window->visibleTime().width();
    // Ten minutes on, the value is shown by moving the span and not by stretching it, hence the
    // unchanged width below.
    newest = append(10 * minuteMs);
    rig.clock.advance(TrendWindow::redrawIntervalMs);
    QVERIFY(rig.window->visibleTime().maxValue() >= newest);
    QVERIFY(near(rig.window->visibleTime().width(), span, 1.0));
    // Zoomed into the past it stays where it is.
    drag(rig.canvas(), QPoint(50, 100), QPoint(250, 250), Qt::ShiftModifier);
    QVERIFY(!rig.window->isFollowing());
    const QwtInterval past = rig.window->visibleTime();
    append(secondMs);
    // Two intervals, so that a redraw has had time to come and the unchanged view is not just a
    // view not yet redrawn.
    rig.clock.advance(2 * TrendWindow::redrawIntervalMs);
    QCOMPARE(rig.window->visibleTime(), past);
}

// The visible range, a summarised stretch, single values and the stale minute in it, read
// back field by field against what the history keeps.
void TrendWindowTest::csvExportIsTheHistory()
{
    TrendChannel trend = channel();
    // A comma and quotation marks in each level's name make the export quote them; the reader must
    // give the names back unchanged.
    for (AlertLevel &level : trend.levels.levels)
        level.Name += QStringLiteral(", \"as named\"");
    Rig rig(trend);
    const qint64 from = end - 70 * minuteMs;
    const qint64 to = end - 20 * minuteMs;
    // The export covers the visible range, so the axis is set to the same two times that the
    // history is asked for below.
    rig.window->plot()->setAxisScale(QwtPlot::xBottom, double(from), double(to));
    rig.window->plot()->replot();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    // An empty string means success; a failed export returns its reason.
    QCOMPARE(rig.window->writeCsv(path), QString());
    bool ok = false;
    QList<QStringList> lines = readCsvFile(path, &ok);
    QVERIFY(ok);
    // Taking the heading off leaves value and gap lines only, which the count below relies on.
    QCOMPARE(lines.takeFirst(),
             (QStringList { "time", "raw value", "display value", "level", "level name", "lowest",
                            "highest", "values", "gap" }));

    const QVector<HistoryRow> rows = rig.history.rows(from, to);
    const QVector<HistoryGap> gaps = rig.history.gaps(from, to);
    QCOMPARE(gaps.size(), 1);
    QCOMPARE(lines.size(), rows.size() + gaps.size());
    // Both kinds of row have to be in the range, or the field checks would cover only one of them.
    QVERIFY(
        std::any_of(rows.cbegin(), rows.cend(), [](const HistoryRow &row) { return row.summary; }));
    QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                        [](const HistoryRow &row) { return !row.summary; }));
    // Counts value lines alone. A gap line may stand anywhere among them without putting the rows
    // out of step.
    int row = 0;
    bool gapSeen = false;
    bool quotedNameSeen = false;
    for (const QStringList &line : lines) {
        QCOMPARE(line.size(), 9);
        // The last column is filled for a gap only. Such a line has the gap's begin as its time
        // and nothing in the seven columns between.
        if (!line.at(8).isEmpty()) {
            QCOMPARE(msOf(line.at(0)), gaps.first().beginMs);
            QCOMPARE(line.at(8), QStringLiteral("stale"));
            QCOMPARE(line.mid(1, 7).join(QString()), QString());
            gapSeen = true;
            continue;
        }
        const HistoryRow &kept = rows.at(row++);
        // A summary row is exported under the time of its last value, and so is a single value.
        QCOMPARE(msOf(line.at(0)), kept.lastMs);
        QCOMPARE(line.at(1).toDouble(), kept.lastRaw);
        // The history keeps display values as float, so the text is read as float; the raw value
        // above is a double.
        QCOMPARE(line.at(2).toFloat(), kept.last);
        QCOMPARE(line.at(3).toInt(), kept.level);
        // Levels are numbered from 1 and the list from 0: level 2 has its name at index 1.
        QCOMPARE(line.at(4), trend.levels.levels.at(kept.level - 1).Name);
        QCOMPARE(line.at(5).toFloat(), kept.min);
        QCOMPARE(line.at(6).toFloat(), kept.max);
        QCOMPARE(line.at(7).toUInt(), kept.count);
        quotedNameSeen = quotedNameSeen || line.at(4).contains(QLatin1Char(','));
    }
    // The loop would also pass if it never met a gap line or a quoted name, so both are asked for
    // here.
    QVERIFY(gapSeen);
    QVERIFY(quotedNameSeen);
}

// The plot as drawn, whole, under a heading that names the channel and the period shown.
void TrendWindowTest::pngExport()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // Two hours about 16:00 show 15:00 to 17:00, the times in the expected heading.
    rig.showAbout(end - 2 * hourMs, 2 * hourMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.png"));
    QCOMPARE(rig.window->writePng(path), QString());
    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QImage plot = grabbed(rig.window->plot());
    QCOMPARE(picture.width(), plot.width());
    // The picture is the plot with the heading on top, so what it has more in height is the
    // heading's strip.
    const int headingHeight = picture.height() - plot.height();
    QVERIFY(headingHeight >= QFontMetrics(rig.window->font()).height());
    // Compared pixel for pixel; both images have been turned into the same format for it.
    QCOMPARE(picture.copy(0, headingHeight, plot.width(), plot.height()), plot);

    const QString heading = QString::fromUtf8("Ramp · 2026-12-18 15:00:00 – 17:00:00");
    // The heading is also stored in the PNG as its "Title" text, so it can be read back without
    // looking at pixels.
    QCOMPARE(picture.text(QStringLiteral("Title")), heading);
    QCOMPARE(TrendPicture::heading(QStringLiteral("Ramp"), end - 3 * hourMs, end - hourMs),
             heading);
    // Seven hours after 18:00 is 01:00 the next day, so the second time needs its date as well.
    QCOMPARE(TrendPicture::heading(QStringLiteral("Ramp"), end, end + 7 * hourMs),
             QString::fromUtf8("Ramp · 2026-12-18 18:00:00 – 2026-12-19 01:00:00"));
    // The stored text alone would not show that the heading was painted; dark pixels in its strip
    // do.
    QVERIFY(darkPixels(picture, QRect(0, 0, picture.width(), headingHeight)) > 100);
}

void TrendWindowTest::failedExportNamesTheReason()
{
    Rig rig;
    QTemporaryDir dir;
    // The folder is never made, so no file can be opened there, whatever its format.
    const QString path = dir.filePath(QStringLiteral("no such folder/trend.csv"));
    QVERIFY(!rig.window->writeCsv(path).isEmpty());
    QVERIFY(!rig.window->writePng(path).isEmpty());
    QVERIFY(!QFile::exists(path));
}

// The canvas as drawn: the trace in the bands' colours where it runs, nothing of it where the
// outage was, and each band in its colour away from the trace.
void TrendWindowTest::pictureShowsBandsTraceAndGaps()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const QImage canvas = rig.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QwtScaleMap time = rig.timeMap();
    const QwtScaleMap value = rig.valueMap();
    const auto column = [&](qint64 ms) { return int(time.transform(double(ms))); };
    const auto row = [&](double v) { return int(value.transform(v)); };

    // `end`, less the time from the outage's end to `end`, less half the outage, is its middle.
    const qint64 outageMiddle = end - outageEndsBeforeEnd - outageMs / 2;
    // Each of the three columns is searched over its full height, so no piece of a line joining
    // the values on either side may cross the outage.
    for (const int x : { column(outageMiddle - 10 * minuteMs), column(outageMiddle),
                         column(outageMiddle + 10 * minuteMs) }) {
        for (int y = 0; y < canvas.height(); ++y)
            QVERIFY2(!isTrace(canvas.pixel(x, y)),
                     qPrintable(QStringLiteral("trace at %1, %2").arg(x).arg(y)));
    }
    // Ten past each of four hours: the trace near its value, and the band of a level that
    // lies well away from it in that level's colour.
    for (int hour = 1; hour <= 11; hour += 3) {
        // The hours are 1, 4, 7 and 10 after 06:00, so the columns stand for 07:10, 10:10, 13:10
        // and 16:10.
        const qint64 ms = end - 12 * hourMs + hour * hourMs + 10 * minuteMs;
        const int x = column(ms);
        const int y = row(valueAt(ms));
        // The trace may lie up to three rows off the computed one, which allows for rounding to
        // pixels.
        bool traced = false;
        for (int dy = -3; dy <= 3; ++dy)
            traced = traced || isTrace(canvas.pixel(x, y + dy));
        QVERIFY2(traced, qPrintable(QStringLiteral("no trace at %1 h").arg(hour)));
        for (const AlertLevel &level : channel().levels.levels) {
            // The display scale ends at 10, so a band reaching beyond it is cut there: 8 to 100 is
            // seen as 8 to 10, with its middle at 9. A band whose middle is within 1.5 of the
            // value is passed over, as the trace could cover that pixel.
            const double middle = (level.RangeLow + std::min(level.RangeHigh, 10.0)) / 2;
            if (std::abs(middle - valueAt(ms)) < 1.5)
                continue;
            QCOMPARE(QColor(canvas.pixel(x, row(middle))), level.Color);
        }
    }
}

void TrendWindowTest::readoutFollowsTheMouse_data()
{
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<qint64>("spanMs"); // 0: the whole history
    QTest::addColumn<QString>("kind");
    const qint64 outageMiddle = end - outageEndsBeforeEnd - outageMs / 2;
    const qint64 staleMiddle = end - staleEndsBeforeEnd - minuteMs / 2;
    QTest::newRow("a value") << end - 20 * minuteMs << qint64(0) << "value";
    QTest::newRow("a value, zoomed in") << end - 10 * minuteMs << 20 * secondMs << "value";
    QTest::newRow("a summary of 10 s") << end - 3 * hourMs << qint64(0) << "summary";
    QTest::newRow("the outage") << outageMiddle << qint64(0) << "not logged in";
    // Zoomed to ten minutes, because in a view of 12 hours on some 700 pixels a minute is about
    // one pixel wide.
    QTest::newRow("the stale minute") << staleMiddle << 10 * minuteMs << "stale";
}

// The mouse moved over the canvas: next to it, the value nearest in time with its time, its
// level and its raw value in the channel's unit, or over a gap its reason and its span.
void TrendWindowTest::readoutFollowsTheMouse()
{
    QFETCH(qint64, atMs);
    QFETCH(qint64, spanMs);
    QFETCH(QString, kind);
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    if (spanMs > 0)
        rig.showAbout(atMs, spanMs);
    // Worked out after the zoom above, with 5.0 as a height in the middle of the scale.
    const QPoint at = rig.pointAt(atMs, 5.0);
    // Taken before the mouse moves, to compare with the same place once the readout is drawn.
    const QImage before = grabbed(rig.canvas());
    QTest::mouseMove(rig.canvas(), at);
    TrendReadout *readout = rig.window->readout();
    QCOMPARE(readout->trackerPosition(), at);
    const QStringList lines = readout->textAt(at).split(QLatin1Char('\n'));
    // The rig's alarm list is empty in this test; marks would add lines after these three.
    QCOMPARE(lines.size(), 3);
    const qint64 shownMs = msOfClock(lines.at(0));
    const double perPixel = rig.timeAt(1) - rig.timeAt(0);
    if (kind == QLatin1String("value") || kind == QLatin1String("summary")) {
        // The readout may pick a value up to `reach` pixels from the mouse, so the tolerance in
        // time grows with the span shown.
        QVERIFY2(near(double(shownMs), double(atMs), TrendReadout::reach * perPixel),
                 qPrintable(lines.join(QStringLiteral(" / "))));
        // Asking for a single instant gives the row that holds it, and the readout's time must be
        // that row's last.
        const QVector<HistoryRow> rows = rig.history.rows(shownMs, shownMs);
        QVERIFY(!rows.isEmpty());
        const HistoryRow &row = rows.last();
        QCOMPARE(row.lastMs, shownMs);
        QCOMPARE(row.summary, kind == QLatin1String("summary"));
        const QString level = channel().levels.levels.at(row.level - 1).Name;
        const auto shown = [](float v) { return QString::number(double(v), 'f', 3); };
        // The expected line is built from the history's row and not from the fixture's formula, so
        // a summary is checked with its own lowest, highest and count.
        QString value = QStringLiteral("value %1 · %2").arg(shown(row.last), level);
        if (row.summary)
            value += QStringLiteral(" (%1 to %2 in %3 values)")
                         .arg(shown(row.min), shown(row.max))
                         .arg(row.count);
        QCOMPARE(lines.at(1), value);
        QCOMPARE(lines.at(2), QStringLiteral("raw %1 counts").arg(row.lastRaw));
        // Ties the history back to the fixture: 100 raw units to one display unit, rounded to a
        // whole number.
        QVERIFY(near(row.lastRaw, std::round(valueAt(shownMs) * 100.0), 1.0));
    } else {
        QCOMPARE(lines.at(1), QStringLiteral("no values: ") + kind);
        // The mouse may be anywhere in the gap; the line below gives the gap's own begin and end.
        const QVector<HistoryGap> gaps = rig.history.gaps(atMs, atMs);
        QCOMPARE(gaps.size(), 1);
        QCOMPARE(lines.at(2),
                 QStringLiteral("from %1 to %2")
                     .arg(clock(gaps.first().beginMs), clock(gaps.first().endMs)));
    }
    // Drawn beside the mouse, where nothing dark was before.
    const QRect box = readout->trackerRect(readout->trackerFont());
    // An empty rectangle would hold no dark pixels and could not tell whether anything was drawn.
    QVERIFY(box.isValid());
    const QRect beside = box.adjusted(-20, -20, 20, 20);
    QVERIFY2(beside.contains(at), qPrintable(QStringLiteral("%1, %2").arg(box.x()).arg(box.y())));
    const QImage after = grabbed(rig.canvas());
    QVERIFY2(darkPixels(before, box) < 20, qPrintable(QString::number(darkPixels(before, box))));
    QVERIFY2(darkPixels(after, box) > 100, qPrintable(QString::number(darkPixels(after, box))));
}

void TrendWindowTest::alarmMarks_data()
{
    // The kind travels as an int and is cast back in the test, so the enum need not be declared to
    // Qt's meta-type system.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("share"); // of the canvas's height in the mark's colour, at least
    QTest::addColumn<int>("signY"); // below the canvas's top, a pixel that tells the sign
    QTest::addColumn<bool>("filled"); // that pixel in the mark's colour, or white
    // The shares are lower limits: on a canvas 300 pixels high, "left" needs at least 0.45 × 300 =
    // 135 pixels of its colour in the column.
    QTest::newRow("entered") << int(AlarmMark::Kind::Entered) << "entered" << 0.9 << 3 << true;
    QTest::newRow("left") << int(AlarmMark::Kind::Left) << "left" << 0.45 << 7 << false;
    QTest::newRow("acknowledged") << int(AlarmMark::Kind::Acknowledged) << "acknowledged" << 0.3
                                  << 5 << true;
}

// Each entry, exit and acknowledgement is a line across the canvas at its time, told apart
// by its dashes and its sign; the mouse over it names the level and the time.
void TrendWindowTest::alarmMarks()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(double, share);
    QFETCH(int, signY);
    QFETCH(bool, filled);
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // After the fixture's alarms, so that it stands alone.
    const AlarmMark mark { end + minuteMs, AlarmMark::Kind(kind), QStringLiteral("Alarm") };
    rig.alarms.append(mark);
    // Shows 30 s to either side of the mark, and its replot draws the mark without the clock
    // having to move.
    rig.showAbout(mark.atMs, minuteMs);
    const QImage canvas = grabbed(rig.canvas());
    // Leaves out the canvas's frame, whose pixels belong neither to the mark nor to the height its
    // share is taken of.
    const QRect inside = rig.canvas()->contentsRect();
    const QColor colour = AlarmMarkItem::colour(AlarmMark::Kind(kind));
    const int x = qRound(rig.timeMap().transform(double(mark.atMs)));
    // Counts the pixels of exactly the mark's colour in one column.
    const auto inColour = [&](int column) {
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            count += QColor(canvas.pixel(column, y)) == colour ? 1 : 0;
        return count;
    };
    QVERIFY2(inColour(x) >= share * inside.height(),
             qPrintable(QStringLiteral("%1 of %2").arg(inColour(x)).arg(inside.height())));
    // Twenty pixels aside there is none of that colour, so the count above was the line and not
    // the background.
    QCOMPARE(inColour(x - 20), 0);
    QCOMPARE(QColor(canvas.pixel(x, inside.top() + signY)), filled ? colour : QColor(Qt::white));

    // Two pixels beside the line is still near enough to name the mark; twenty pixels further, as
    // checked at the end, is not.
    const QPoint over(x + 2, inside.center().y());
    QTest::mouseMove(rig.canvas(), over);
    const QString named = QStringLiteral("%1 %2 at %3").arg(mark.levelName, text, clock(mark.atMs));
    QVERIFY2(rig.window->readout()->textAt(over).split(QLatin1Char('\n')).contains(named),
             qPrintable(rig.window->readout()->textAt(over)));
    QVERIFY(!rig.window->readout()->textAt(over + QPoint(20, 0)).contains(named));
}

// A flutter in and out of a level puts many marks under the mouse: the first few are named
// and the rest counted, so the readout stays beside the mouse.
void TrendWindowTest::crowdedMarksAreCounted()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    constexpr int flutters = 20;
    // Even steps enter the level and odd ones leave it, a second apart. With the whole history in
    // view, all twenty marks fall within a pixel or two.
    for (int i = 0; i < flutters; ++i) {
        const auto kind = i % 2 ? AlarmMark::Kind::Left : AlarmMark::Kind::Entered;
        rig.alarms.append({ end - hourMs + i * secondMs, kind, QStringLiteral("High") });
    }
    rig.window->plot()->replot();
    // Ten seconds after the first mark, the middle of the flutter.
    const QPoint over = rig.pointAt(end - hourMs + flutters / 2 * secondMs, 5.0);
    QTest::mouseMove(rig.canvas(), over);
    QStringList lines = rig.window->readout()->textAt(over).split(QLatin1Char('\n'));
    // Taken off first, so that the list below holds only the named marks. Three are named, which
    // leaves 20 - 3 = 17 for this line.
    QCOMPARE(lines.takeLast(), QStringLiteral("+%1 more").arg(flutters - TrendReadout::marksNamed));
    // The first three lines describe the value, as in readoutFollowsTheMouse(); the marks come
    // after them, oldest first.
    QCOMPARE(lines.mid(3),
             QStringList(
                 { QStringLiteral("High entered at %1").arg(clock(end - hourMs)),
                   QStringLiteral("High left at %1").arg(clock(end - hourMs + secondMs)),
                   QStringLiteral("High entered at %1").arg(clock(end - hourMs + 2 * secondMs)) }));
}

// Beside the numbers of the display scale, each band in view as a strip in its colour along
// its values, with the level's name written at its middle.
void TrendWindowTest::bandNamesBesideTheScale()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QwtScaleWidget *axis = rig.window->plot()->axisWidget(QwtPlot::yLeft);
    const QImage image = grabbed(axis);
    const QFontMetrics metrics(axis->font());
    for (const AlertLevel &level : channel().levels.levels) {
        const double middle = (level.RangeLow + std::min(level.RangeHigh, 10.0)) / 2;
        // The scale draw's own map gives the row within the axis widget, which is where the strip
        // is painted, not within the canvas.
        const int y = qRound(axis->scaleDraw()->scaleMap().transform(middle));
        // The first and last column in the level's colour on this row give the strip's place and
        // width. If none is found, both stay -1 and the check below fails.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) != level.Color)
                continue;
            first = first < 0 ? x : first;
            last = x;
        }
        QVERIFY2(first >= 0 && last - first + 1 >= 4, qPrintable(level.Name));
        const int nameWidth = metrics.horizontalAdvance(level.Name);
        // The name stands to the left of its strip. For a strip starting at x 60 and a name 30
        // pixels wide, the area searched runs from 24 to 59.
        const QRect name(first - nameWidth - 6, y - metrics.height() / 2, nameWidth + 6,
                         metrics.height());
        QVERIFY2(darkPixels(image, name) > 10, qPrintable(level.Name));
        // The name must end before the strip: no dark pixel in it, two rows up and down from its
        // middle.
        QCOMPARE(darkPixels(image, QRect(first, y - 2, last - first + 1, 5)), 0);
    }
    // Without levels there are no strips and no names, so the axis must give back the room they
    // took, more than 20 pixels.
    TrendChannel plain = channel();
    plain.levels.levels.clear();
    Rig bare(plain);
    QVERIFY(QTest::qWaitForWindowExposed(bare.window.get()));
    QVERIFY(bare.window->plot()->axisWidget(QwtPlot::yLeft)->width() + 20 < axis->width());
}

void TrendWindowTest::oneWindowPerHistory()
{
    // Declared before the histories, so it is destroyed after them, and the end of a history still
    // finds its window's parent in place.
    QWidget parent;
    ChannelHistory first(12);
    ChannelHistory second(12);
    fill(first, end, minuteMs);
    TrendWindow *one = TrendWindow::open(&first, channel(), &parent);
    QVERIFY(one->isVisible());
    // Opening the same history again returns the window that is already there, not a second one.
    QCOMPARE(TrendWindow::open(&first, channel(), &parent), one);
    TrendWindow *two = TrendWindow::open(&second, channel(), &parent);
    QVERIFY(two != one);
    QVERIFY(two->isWindow());
    // A QPointer turns null when its object is deleted, so it can tell deletion from mere hiding,
    // which a plain pointer cannot.
    QPointer<TrendWindow> closed(one);
    one->close();
    // Runs the event loop while it waits, so a deletion that is put off until then is seen too.
    QTRY_VERIFY(closed.isNull());
    QVERIFY(two->isVisible());
}

void TrendWindowTest::endOfTheHistoryClosesTheWindow()
{
    QWidget parent;
    // Held by pointer, so that the test can end the history while its window is still open.
    auto history = std::make_unique<ChannelHistory>(12);
    fill(*history, end, minuteMs);
    QPointer<TrendWindow> window = TrendWindow::open(history.get(), channel(), &parent);
    // The window points to this history and must not stay behind without it; the check below waits
    // for it to be deleted.
    history.reset();
    QTRY_VERIFY(window.isNull());
}

QTEST_MAIN(TrendWindowTest)
#include "tst_trendwindow.moc"
