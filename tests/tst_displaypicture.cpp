#include "Levels.h"
#include "PictureCheck.h"
#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "display/CoverageBlend.h"
#include "display/DisplayLooks.h"
#include "display/FrameClock.h"
#include "display/GlyphMasks.h"
#include "display/TracePen.h"
#include "display/TraceRaster.h"
#include "display/aICDisp.h"
#include "display/reference/ReferenceFrame.h"

#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

// The display paints its frame with shortcuts (grid lines as fills, readouts from kept masks
// and kept text sizes). Whatever it does, its picture must be the one that the plain drawing
// gives, pixel for pixel, on every paint.
//
// Qt's first drawing of a glyph at a size differs from its later ones at the glyph's edges.
// So the display's paints and the plain drawings each start from fonts that have drawn
// nothing yet, and paint k of the display is compared with plain drawing k: what a program
// drawing plainly would show at its k-th paint.
class DisplayPictureTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAsPlainDrawing_data();
    void sameAsPlainDrawing();
    void directSegmentsAsQtDrawsThem_data();
    void directSegmentsAsQtDrawsThem();
    void paintOrder_data();
    void paintOrder();
    void readingsInTurn_data();
    void readingsInTurn();
    void longSequence_data();
    void longSequence();
    void smallReadoutsComposed_data();
    void smallReadoutsComposed();
    void noValueYet_data();
    void noValueYet();
    void latchedAlarm_data();
    void latchedAlarm();
    void blendingAsQtBlends_data();
    void blendingAsQtBlends();
    void renderedIntoImage_data();
    void renderedIntoImage();
    void renderedIntoAnyFormat_data();
    void renderedIntoAnyFormat();
    void renderedAtAnOffset_data();
    void renderedAtAnOffset();
    void scaledPainter();
    void tracePensDrawTheSamePixels_data();
    void tracePensDrawTheSamePixels();
    void shownAfterValues_data();
    void shownAfterValues();
};

namespace {

const QColor normal(200, 235, 200);
const double undefinedReading = std::numeric_limits<double>::quiet_NaN();
const QColor alarm(255, 120, 110);
const QColor alarm2(255, 225, 120);

QVector<AlertLevel> levels()
{
    return { steadyLevel(0.0, 6.0, normal, 1), blinkingLevel(8.0, 100.0, alarm, alarm2, 60000) };
}

QColor backgroundFor(double value, int blinkPhase)
{
    if (value >= 0.0 && value < 6.0)
        return normal;
    if (value >= 8.0 && value < 100.0)
        return blinkPhase == 0 ? alarm : alarm2;
    return Qt::white;
}

// A channel that drifts towards `last` with some ripple, ending on it exactly.
QVector<double> historyEndingAt(double last, int count)
{
    QVector<double> values;
    for (int i = 0; i < count; ++i) {
        const double along = count > 1 ? double(i) / (count - 1) : 1.0;
        values << 2.0 + (last - 2.0) * along + 0.6 * std::sin(i * 0.37) * (1.0 - along);
    }
    return values;
}

// A display on the test's levels, showing `history`.
struct ShownDisplay
{
    ShownDisplay(const QSize &size, const QVector<double> &values)
        : history(values)
    {
        table.levels = levels();
        channel.setFullScale(10.0);
        channel.setLevelTable(&table);
        clock.setTimeSource([this] { return clockMs; });
        widget.setChannel(&channel);
        widget.setFrameClock(&clock);
        widget.resize(size);
        for (const double v : history)
            push(v);
    }

    // A history that passed through an alarm level would show its latched mark, which plain
    // drawing has not: an alarm that is no longer standing is acknowledged at once.
    void push(double v)
    {
        channel.pushValue(QString::number(v), v, 0);
        if (channel.alarm().state() == AlarmState::ReturnedUnacknowledged)
            channel.acknowledge();
    }

    AlertLevelTable table;
    ChannelState channel;
    qint64 clockMs = 0;
    FrameClock clock;
    aICDisp widget;
    QVector<double> history;
};

QImage plainDrawing(const QWidget &display, const QColor &background,
                    const QVector<double> &history, int scale = 1)
{
    QImage image = imageFor(display, scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    drawReferenceFrame(painter, display.size(), background, history.last(), history);
    return image;
}

// The display's first three paints against the first three plain drawings, each series
// from fonts that have drawn nothing yet: empty when all are the same, pixel for pixel.
QByteArray firstPaintsDiffer(ShownDisplay &display, const std::function<QImage()> &paint,
                             const QColor &background)
{
    if (!forgetDrawnGlyphs())
        return "no font file to make Qt start its fonts over";
    QVector<QImage> shown;
    for (int k = 0; k < 3; ++k)
        shown << paint();
    forgetDrawnGlyphs();
    for (int k = 0; k < 3; ++k) {
        const QImage expected = plainDrawing(display.widget, background, display.history);
        const Difference difference = compare(shown.at(k), expected);
        if (difference.pixels != 0)
            return "paint " + QByteArray::number(k + 1) + ": " + difference.describe();
    }
    return {};
}

} // namespace

void DisplayPictureTest::sameAsPlainDrawing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("historySize");
    QTest::addColumn<int>("blinkPhase");

    // Sizes from a panel in a crowded window (126 x 23 in a 1920 x 1080 window of 400 panels,
    // digits of 18 and 8 pixels) down to a speck, to one readout filling a screen.
    const QSize sizes[]
        = { { 420, 220 },  { 177, 70 },  { 232, 143 }, { 180, 70 }, { 600, 100 }, { 100, 400 },
            { 1000, 300 }, { 333, 171 }, { 64, 40 },   { 120, 50 }, { 126, 23 },  { 90, 17 },
            { 45, 20 },    { 30, 14 },   { 20, 9 },    { 12, 6 },   { 480, 340 }, { 1600, 1000 } };
    // Within the digits, over range and negative (with and without the under-range mark).
    const double values[] = { 5.23456, 0.0, 9.99999, 7.0, 12.345, 123.4, -0.5, -12.345, 0.11 };
    for (const QSize &size : sizes) {
        for (const double value : values) {
            const QByteArray name = QByteArray::number(size.width()) + "x"
                + QByteArray::number(size.height()) + " reading " + QByteArray::number(value);
            QTest::newRow(name + ", full history") << size << value << 200 << 0;
            QTest::newRow(name + ", three values") << size << value << 3 << 0;
        }
        QTest::newRow("second blink colour") << size << 9.5 << 200 << 1;
    }
}

void DisplayPictureTest::sameAsPlainDrawing()
{
    QFETCH(QSize, size);
    QFETCH(double, value);
    QFETCH(int, historySize);
    QFETCH(int, blinkPhase);

    ShownDisplay display(size, historyEndingAt(value, historySize));
    if (blinkPhase == 1)
        display.clockMs = display.channel.blinkInterval();
    // The first paint draws plainly, the second makes the masks, the third uses them.
    const QByteArray differs = firstPaintsDiffer(
        display, [&display] { return display.widget.grab().toImage(); },
        backgroundFor(value, blinkPhase));
    QVERIFY2(differs.isEmpty(), differs);
}

namespace {

QString sizeName(const QSize &size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

// A table of display sizes, one row named after each.
void addSizeRows(std::initializer_list<QSize> sizes)
{
    QTest::addColumn<QSize>("size");
    for (const QSize &size : sizes)
        QTest::newRow(qPrintable(sizeName(size))) << size;
}

QImage plainDrawingOf(const QWidget &display, const QColor &background, double value,
                      const QVector<double> &history,
                      const ReferenceLooks &looks = ReferenceLooks())
{
    QImage image = imageFor(display);
    QPainter painter(&image);
    drawReferenceFrame(painter, display.size(), background, value, history, looks);
    return image;
}

} // namespace

void DisplayPictureTest::paintOrder_data()
{
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("second");
    // FreeType hints a large glyph's outline after the glyph last loaded at another size: a
    // large readout must follow what a readout of another size drew in between.
    QTest::newRow("large, then small, then large") << QSize(480, 340) << QSize(177, 70);
    QTest::newRow("small, then large, then small") << QSize(177, 70) << QSize(480, 340);
    QTest::newRow("two large sizes") << QSize(480, 340) << QSize(1000, 300);
    QTest::newRow("large, then tiny") << QSize(600, 400) << QSize(45, 20);
}

// Two displays of different sizes paint in turn, each twice, then the first again; the plain
// drawings in the same order must give the same pictures.
void DisplayPictureTest::paintOrder()
{
    QFETCH(QSize, first);
    QFETCH(QSize, second);
    ShownDisplay one(first, historyEndingAt(5.23456, 200));
    ShownDisplay other(second, historyEndingAt(7.891, 200));
    ShownDisplay *order[] = { &one, &one, &other, &other, &one, &other, &one };
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> shown;
    for (ShownDisplay *display : order)
        shown << display->widget.grab().toImage();
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < shown.size(); ++k) {
        const ShownDisplay &display = *order[k];
        const QImage expected = plainDrawing(
            display.widget, backgroundFor(display.history.last(), 0), display.history);
        const Difference difference = compare(shown.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "paint " + QByteArray::number(k + 1) + ": " + difference.describe());
    }
}

void DisplayPictureTest::readingsInTurn_data()
{
    addSizeRows({ QSize(177, 70), QSize(480, 340), QSize(1600, 1000), QSize(30, 14),
                  QSize(232, 143), QSize(126, 23), QSize(45, 20) });
}

// One display taking readings of every kind one after another, so that characters, text
// widths and marks come new at every step, then again: each paint is the plain drawing's of
// the same readings in the same order.
void DisplayPictureTest::readingsInTurn()
{
    QFETCH(QSize, size);
    const double readings[] = { 5.23456, 5.23456, 0.11, 13.5, 13.5, -0.5,  123.4, 9.99999,
                                -12.345, 0.11,    7.0,  -3.2, 66.6, 5.234, 5.234, 0.11 };
    ShownDisplay display(size, historyEndingAt(2.0, 150));
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> shown;
    QVector<QVector<double>> histories;
    QVector<double> history = display.history;
    for (const double reading : readings) {
        display.push(reading);
        history << reading;
        histories << history;
        shown << display.widget.grab().toImage();
    }
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < shown.size(); ++k) {
        const double value = histories.at(k).last();
        const QImage expected
            = plainDrawingOf(display.widget, backgroundFor(value, 0), value, histories.at(k));
        const Difference difference = compare(shown.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "reading " + QByteArray::number(k + 1) + " (" + QByteArray::number(value)
                     + "): " + difference.describe());
    }
}

namespace {

// A counter's values wandering over the whole scale and beyond, in steps of every size: the
// digits of every place change, alone and together.
QVector<double> wanderingReadings(int count)
{
    QVector<double> readings;
    quint32 noise = 362436069u;
    double v = 4.0;
    for (int i = 0; i < count; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double step = double(noise % 20001u) / 1000.0 - 10.0;
        v = i % 37 == 0 ? -v : v + step / double(1 + i % 5 * 4);
        v = qBound(-15.0, v, 120.0);
        readings << std::round(v * 1000.0) / 1000.0;
    }
    return readings;
}

} // namespace

void DisplayPictureTest::longSequence_data()
{
    addSizeRows({ QSize(126, 23), QSize(90, 17), QSize(45, 20), QSize(20, 9), QSize(177, 70),
                  QSize(232, 143) });
}

// Hundreds of readings one after another on one display: every paint, composed from kept
// masks or drawn plainly, is the plain drawing's of the same readings in the same order.
void DisplayPictureTest::longSequence()
{
    QFETCH(QSize, size);
    const QVector<double> readings = wanderingReadings(400);
    ShownDisplay display(size, historyEndingAt(2.0, 200));
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> shown;
    for (const double reading : readings) {
        display.push(reading);
        shown << display.widget.grab().toImage();
    }
    QVERIFY(forgetDrawnGlyphs());
    QVector<double> history = display.history;
    for (int k = 0; k < shown.size(); ++k) {
        history << readings.at(k);
        history.removeFirst();
        const double value = readings.at(k);
        const QImage expected
            = plainDrawingOf(display.widget, backgroundFor(value, 0), value, history);
        const Difference difference = compare(shown.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "reading " + QByteArray::number(k + 1) + " (" + QByteArray::number(value)
                     + "): " + difference.describe());
    }
}

void DisplayPictureTest::smallReadoutsComposed_data()
{
    addSizeRows({ QSize(126, 23), QSize(90, 17), QSize(45, 20), QSize(30, 14), QSize(12, 6) });
}

// Once a display has drawn its readings, small digits are composed from their masks like
// large ones: a drawing of text by Qt (which counts in the glyph state) never comes again
// for readings of the same characters and widths.
void DisplayPictureTest::smallReadoutsComposed()
{
    QFETCH(QSize, size);
    const double readings[] = { 5.23456, 0.11, 13.5, -0.5, 123.4, 9.99999, -12.345, 7.0, 66.6 };
    ShownDisplay display(size, historyEndingAt(2.0, 200));
    for (const double reading : readings) {
        display.push(reading);
        display.widget.grab();
        display.widget.grab();
    }
    const int generation = readoutGlyphStateGeneration();
    for (const double reading : readings) {
        display.push(reading);
        display.widget.grab();
    }
    QCOMPARE(readoutGlyphStateGeneration(), generation);
}

void DisplayPictureTest::noValueYet_data()
{
    addSizeRows({ QSize(177, 70), QSize(480, 340), QSize(1600, 1000), QSize(12, 6) });
}

// The dashes of "no value", on the first paints and after.
void DisplayPictureTest::noValueYet()
{
    QFETCH(QSize, size);
    ShownDisplay display(size, {});
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> shown;
    for (int k = 0; k < 3; ++k)
        shown << display.widget.grab().toImage();
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < shown.size(); ++k) {
        const QImage expected = plainDrawingOf(display.widget, Qt::white, undefinedReading, {});
        const Difference difference = compare(shown.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "paint " + QByteArray::number(k + 1) + ": " + difference.describe());
    }
}

void DisplayPictureTest::latchedAlarm_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<bool>("focused");
    for (const QSize &size : { QSize(177, 70), QSize(232, 143), QSize(480, 340), QSize(1600, 1000),
                               QSize(90, 220), QSize(384, 25), QSize(45, 20), QSize(12, 6) })
        QTest::newRow(qPrintable(sizeName(size))) << size << false << false;
    for (const QSize &size :
         { QSize(177, 70), QSize(232, 143), QSize(384, 25), QSize(1600, 1000) }) {
        QTest::newRow(qPrintable(sizeName(size) + QStringLiteral(" stale")))
            << size << true << false;
        QTest::newRow(qPrintable(sizeName(size) + QStringLiteral(" focused")))
            << size << false << true;
    }
    QTest::newRow("12x6 focused") << QSize(12, 6) << false << true;
}

// A latched alarm's mark, and the mark of the same level entered again later, each over
// three paints; over the stale veil and under the focus frame.
void DisplayPictureTest::latchedAlarm()
{
    QFETCH(QSize, size);
    QFETCH(bool, stale);
    QFETCH(bool, focused);
    ShownDisplay display(size, historyEndingAt(5.0, 150));
    // Marks above capitals reach over the note's line.
    display.table.levels[1].Name = QStringLiteral("\u00c5\u0178 Alarm");
    // A new value ends a stale spell: the reason is given after the values.
    const QString staleReason = stale ? QStringLiteral("disconnected") : QString();
    display.widget.setFocusShown(focused);
    // A latch keeps the time of its first entry: the one before is acknowledged, so that the
    // second entry raises a new alarm.
    const auto latchAt = [&display](qint64 atMs) {
        display.channel.acknowledge();
        for (const double v : { 9.5, 5.0 }) {
            display.channel.pushValue(QString::number(v), v, atMs);
            display.history << v;
        }
    };
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> shown;
    QStringList labels;
    QVector<QVector<double>> histories;
    for (const qint64 atMs : { 0, 61000 }) {
        latchAt(atMs);
        display.channel.setStaleReason(staleReason);
        for (int k = 0; k < 3; ++k) {
            shown << display.widget.grab().toImage();
            labels << display.channel.alarm().label();
            histories << display.history;
        }
    }
    QVERIFY(labels.first() != labels.last());
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < shown.size(); ++k) {
        ReferenceLooks latched;
        latched.latchedAlarm = labels.at(k);
        latched.latchedColour = alarm;
        latched.staleReason = staleReason;
        latched.focused = focused;
        const QImage expected = plainDrawingOf(display.widget, normal, histories.at(k).last(),
                                               histories.at(k), latched);
        const Difference difference = compare(shown.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "paint " + QByteArray::number(k + 1) + ": " + difference.describe());
    }
}

void DisplayPictureTest::blendingAsQtBlends_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("opaque") << int(QImage::Format_RGB32);
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
}

// Every coverage over many colours, translucent ones too where the image has an alpha
// channel: black blended through a mask is Qt's SourceOver of the same mask, bit for bit.
void DisplayPictureTest::blendingAsQtBlends()
{
    QFETCH(int, format);
    const int colours = 600;
    QImage mask(256, colours, QImage::Format_Alpha8);
    for (int y = 0; y < colours; ++y)
        for (int x = 0; x < 256; ++x)
            mask.scanLine(y)[x] = uchar(x);
    QImage drawn(256, colours, QImage::Format(format));
    quint32 noise = 2463534242u;
    for (int y = 0; y < colours; ++y) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const QColor colour
            = QColor::fromRgba(format == QImage::Format_RGB32 ? (noise | 0xff000000u) : noise);
        auto *line = reinterpret_cast<QRgb *>(drawn.scanLine(y));
        for (int x = 0; x < 256; ++x)
            line[x] = qPremultiply(colour.rgba());
    }
    QImage blended = drawn;
    QPainter painter(&drawn);
    painter.drawImage(0, 0, mask);
    painter.end();
    for (int y = 0; y < colours; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(blended.constScanLine(y));
        const auto *qt = reinterpret_cast<const quint32 *>(drawn.constScanLine(y));
        for (int x = 0; x < 256; ++x) {
            if (blendBlackPixel(line[x], x) != qt[x])
                QFAIL(qPrintable(QStringLiteral("coverage %1 over %2: %3, Qt %4")
                                     .arg(x)
                                     .arg(line[x], 8, 16)
                                     .arg(blendBlackPixel(line[x], x), 8, 16)
                                     .arg(qt[x], 8, 16)));
        }
    }
    // The same mask blended whole, straight into the image's pixels.
    QPainter direct(&blended);
    const CoverageTarget target = CoverageTarget::of(direct, blended.size());
    QVERIFY(target.isValid());
    target.blendBlack(mask, QPoint(0, 0));
    direct.end();
    QVERIFY(blended == drawn);
}

void DisplayPictureTest::directSegmentsAsQtDrawsThem_data()
{
    QTest::addColumn<int>("reachX"); // how far a segment may run across, 0: anywhere
    QTest::addColumn<int>("reachY");
    QTest::newRow("trace steps, counting noise") << 3 << 6;
    QTest::newRow("steep") << 4 << 120;
    QTest::newRow("shallow") << 120 << 4;
    QTest::newRow("anywhere") << 0 << 0;
}

// Few segments per picture, so that a wrong pixel of one is not hidden under another.
void DisplayPictureTest::directSegmentsAsQtDrawsThem()
{
    QFETCH(int, reachX);
    QFETCH(int, reachY);
    const QSize area(500, 300);
    const QColor colour(230, 0, 255);
    quint32 noise = 88172645u;
    const auto random = [&noise](int range) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return int(noise % quint32(range));
    };
    const auto near = [&](int from, int reach, int extent) {
        return reach == 0 ? random(extent)
                          : qBound(0, from + random(2 * reach + 1) - reach, extent - 1);
    };
    QImage direct(area, QImage::Format_RGB32);
    QImage drawn(area, QImage::Format_RGB32);
    for (int picture = 0; picture < 400; ++picture) {
        QVector<QLine> lines;
        for (int i = 0; i < 20; ++i) {
            const QPoint from(random(area.width()), random(area.height()));
            lines << QLine(from,
                           QPoint(near(from.x(), reachX, area.width()),
                                  near(from.y(), reachY, area.height())));
        }
        direct.fill(Qt::white);
        QPainter onDirect(&direct);
        QVector<QLine> left = lines;
        QCOMPARE(drawSegmentsDirectly(onDirect, area, colour, left.data(), left.size()), 0);
        onDirect.end();
        drawn.fill(Qt::white);
        QPainter onDrawn(&drawn);
        onDrawn.setPen(colour);
        onDrawn.drawLines(lines);
        onDrawn.end();
        if (direct != drawn)
            QFAIL(compare(direct, drawn).describe());
    }
}

void DisplayPictureTest::renderedIntoImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("historySize");

    // Rendered into an image, the trace is drawn straight into its pixels.
    for (const QSize &size : { QSize(420, 220), QSize(177, 70), QSize(232, 143), QSize(64, 40) }) {
        for (const double value : { 5.23456, 0.0, 9.99999, 123.4, -12.345 }) {
            const QByteArray name = QByteArray::number(size.width()) + "x"
                + QByteArray::number(size.height()) + " reading " + QByteArray::number(value);
            QTest::newRow(name + ", full history") << size << value << 200;
            QTest::newRow(name + ", two values") << size << value << 2;
        }
    }
}

void DisplayPictureTest::renderedIntoImage()
{
    QFETCH(QSize, size);
    QFETCH(double, value);
    QFETCH(int, historySize);

    // Steep jumps that leave the widget at both edges, then the drift to the value.
    QVector<double> history = historyEndingAt(value, historySize);
    for (int i = 0; i + 1 < history.size(); i += 7)
        history[i] = i % 2 ? -30.0 : 40.0;
    ShownDisplay display(size, history);
    const QByteArray differs = firstPaintsDiffer(
        display,
        [&display] {
            QImage image = imageFor(display.widget);
            display.widget.render(&image);
            return image;
        },
        backgroundFor(value, 0));
    QVERIFY2(differs.isEmpty(), differs);
}

void DisplayPictureTest::renderedIntoAnyFormat_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    const std::pair<const char *, QImage::Format> formats[]
        = { { "16-bit", QImage::Format_RGB16 },
            { "16-bit with alpha", QImage::Format_ARGB8565_Premultiplied },
            { "unpremultiplied", QImage::Format_ARGB32 },
            { "24-bit", QImage::Format_RGB888 } };
    for (const QSize &size : { QSize(232, 143), QSize(126, 23) })
        for (const auto &format : formats)
            QTest::newRow(
                qPrintable(sizeName(size) + QLatin1String(", ") + QLatin1String(format.first)))
                << size << int(format.second);
}

// Rendered into an image of any other format (a screen of 16 bits, say), the display's
// readout is Qt's own, however Qt blends text there.
void DisplayPictureTest::renderedIntoAnyFormat()
{
    QFETCH(QSize, size);
    QFETCH(int, format);
    ShownDisplay shown(size, historyEndingAt(5.23456, 200));
    const auto image = [&shown, format] {
        return imageFor(shown.widget).convertToFormat(QImage::Format(format));
    };
    QVERIFY(forgetDrawnGlyphs());
    QVector<QImage> rendered;
    for (int k = 0; k < 3; ++k) {
        rendered << image();
        shown.widget.render(&rendered.last());
    }
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < rendered.size(); ++k) {
        QImage expected = image();
        QPainter painter(&expected);
        drawReferenceFrame(painter, size, backgroundFor(5.23456, 0), 5.23456, shown.history);
        painter.end();
        const Difference difference = compare(rendered.at(k), expected);
        QVERIFY2(difference.pixels == 0,
                 "paint " + QByteArray::number(k + 1) + ": " + difference.describe());
    }
}

void DisplayPictureTest::renderedAtAnOffset_data()
{
    // Small readouts stand out of their rectangles and are cut to them.
    addSizeRows({ QSize(232, 143), QSize(126, 23), QSize(30, 14) });
}

// In a window the display paints at its place in the window's image: the same pixels.
void DisplayPictureTest::renderedAtAnOffset()
{
    QFETCH(QSize, size);
    ShownDisplay shown(size, historyEndingAt(5.23456, 200));
    aICDisp &display = shown.widget;
    display.grab();
    display.grab();

    QImage alone = imageFor(display);
    display.render(&alone);
    const QPoint place(37, 23);
    QImage window(display.size() + QSize(80, 60), QImage::Format_RGB32);
    window.setDotsPerMeterX(alone.dotsPerMeterX());
    window.setDotsPerMeterY(alone.dotsPerMeterY());
    window.fill(Qt::darkGray);
    display.render(&window, place);
    const Difference difference = compare(window.copy(QRect(place, display.size())), alone);
    QVERIFY2(difference.pixels == 0, difference.describe());
}

// Through a painter that scales, a kept mask would come out at the wrong size: such a painter
// gets the text drawn for it.
void DisplayPictureTest::scaledPainter()
{
    ShownDisplay shown(QSize(420, 220), historyEndingAt(5.23456, 200));
    aICDisp &display = shown.widget;
    QVERIFY(forgetDrawnGlyphs());
    display.grab();
    display.grab(); // keeps the masks of this readout

    QImage scaled = imageFor(display, 2);
    QPainter painter(&scaled);
    painter.scale(2, 2);
    display.render(&painter);
    painter.end();
    QVERIFY(forgetDrawnGlyphs());
    const QImage expected = plainDrawing(display, backgroundFor(5.23456, 0), shown.history, 2);
    const Difference difference = compare(scaled, expected);
    QVERIFY2(difference.pixels == 0, difference.describe());
}

void DisplayPictureTest::tracePensDrawTheSamePixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("spread"); // how far a segment may reach, in pixels
    QTest::newRow("crowded window, counting noise") << QSize(177, 70) << 6;
    QTest::newRow("large display, steep jumps") << QSize(420, 220) << 220;
    QTest::newRow("segments leaving the widget") << QSize(232, 143) << 600;
}

// Where the display's trace goes through Qt, it is drawn with the texture pen, for its speed:
// that must put the same colour on the same pixels as the plain pen of the colour, over any
// background.
void DisplayPictureTest::tracePensDrawTheSamePixels()
{
    QFETCH(QSize, size);
    QFETCH(int, spread);
    const QColor colour(230, 0, 255);
    QVector<QLine> lines;
    quint32 noise = 2463534242u;
    const auto next = [&noise](int range) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return int(noise % quint32(2 * range + 1)) - range;
    };
    QPoint from(size.width() / 2, size.height() / 2);
    for (int i = 0; i < 2000; ++i) {
        const QPoint to(from.x() + next(3), from.y() + next(spread));
        lines << QLine(from, to);
        from = QPoint(qBound(0, to.x(), size.width() - 1), qBound(0, to.y(), size.height() - 1));
    }
    const auto drawn = [&](const QPen &pen) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(normal);
        QPainter painter(&image);
        painter.setPen(pen);
        painter.drawLines(lines);
        return image;
    };
    const Difference difference = compare(drawn(textureTracePen(colour)), drawn(QPen(colour, 1)));
    QVERIFY2(difference.pixels == 0, difference.describe());
}

namespace {

// What happens between two values of a sequence.
enum class Turn { Value, Stale, Latch, Resize, Focus };

struct Step
{
    Turn turn = Turn::Value;
    double value = 0.0;
};

// The display on screen, as the window shows it: what its paints left in the window's image.
QImage onScreen(QWidget &widget)
{
    return widget.screen()
        ->grabWindow(widget.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A ripple around 2.5 that changes the digits on most values, then the steps' own values.
QVector<Step> sequenceOf(int count, double ripple)
{
    QVector<Step> steps;
    for (int i = 0; i < count; ++i)
        steps.append({ Turn::Value, 2.5 + ripple * std::sin(i * 0.7) + 0.001 * (i % 7) });
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(Step)

void DisplayPictureTest::shownAfterValues_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<Step>>("steps");

    QVector<Step> focus = sequenceOf(6, 1.0);
    focus += { { Turn::Focus, 0.0 } };
    focus += sequenceOf(12, 1.0);
    QVector<Step> levelChange = sequenceOf(12, 0.5);
    levelChange += { { Turn::Value, 9.0 }, { Turn::Value, 9.1 }, { Turn::Value, 2.0 } };
    levelChange += sequenceOf(8, 0.5);
    QVector<Step> stale = sequenceOf(10, 0.3);
    stale += { { Turn::Stale, 0.0 }, { Turn::Value, 2.2 } };
    stale += sequenceOf(6, 0.3);
    QVector<Step> latch = sequenceOf(10, 1.0);
    latch += { { Turn::Latch, 9.5 } };
    latch += sequenceOf(10, 1.0);
    QVector<Step> resize = sequenceOf(10, 1.0);
    resize += { { Turn::Resize, 0.0 } };
    resize += sequenceOf(10, 1.0);
    const QVector<QSize> sizes = { { 177, 70 }, { 420, 220 }, { 45, 20 }, { 1000, 300 } };
    for (const QSize &size : sizes) {
        const QByteArray name = qPrintable(sizeName(size));
        QTest::newRow(name + ", 250 values") << size << sequenceOf(250, 1.0);
        QTest::newRow(name + ", level change midway") << size << levelChange;
        QTest::newRow(name + ", stale midway") << size << stale;
        QTest::newRow(name + ", latched alarm midway") << size << latch;
        QTest::newRow(name + ", resized midway") << size << resize;
        QTest::newRow(name + ", focus shown midway") << size << focus;
    }
}

// A window's display after each of a sequence of values, each brought by a frame of its
// clock: its pixels on screen, what the window's paints left there, are those of the plain
// drawing of the whole frame. As in the tests above, the display's series and the plain
// drawings' each start from fonts that have drawn nothing yet.
void DisplayPictureTest::shownAfterValues()
{
    QFETCH(QSize, size);
    QFETCH(QVector<Step>, steps);
    ShownDisplay display(size, historyEndingAt(2.0, 200));
    QVERIFY(forgetDrawnGlyphs());
    display.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display.widget));
    QVector<double> history = display.history;
    ReferenceLooks looks;
    struct Expected
    {
        QSize size;
        QVector<double> history;
        ReferenceLooks looks;
    };
    QVector<Expected> expected;
    QVector<QImage> shown;
    for (const Step &step : steps) {
        switch (step.turn) {
        case Turn::Value:
            // A latched alarm stays latched: its values are not acknowledged.
            if (looks.latchedAlarm.isEmpty())
                display.push(step.value);
            else
                display.channel.pushValue(QString::number(step.value), step.value, 0);
            history << step.value;
            looks.staleReason.clear();
            break;
        case Turn::Stale:
            looks.staleReason = QStringLiteral("no answer");
            display.channel.setStaleReason(looks.staleReason);
            break;
        case Turn::Latch:
            for (const double v : { step.value, 2.0 }) {
                display.channel.pushValue(QString::number(v), v, 0);
                history << v;
            }
            looks.latchedAlarm = display.channel.alarm().label();
            looks.latchedColour = alarm;
            break;
        case Turn::Resize:
            display.widget.resize(size.width() + 31, size.height() + 17);
            break;
        case Turn::Focus:
            display.widget.setFocusShown(true);
            looks.focused = true;
            break;
        }
        display.clock.frame();
        QCoreApplication::processEvents();
        shown << onScreen(display.widget);
        expected.append(
            { display.widget.size(), history.mid(std::max(0, int(history.size()) - 200)), looks });
    }
    QVERIFY(forgetDrawnGlyphs());
    for (int k = 0; k < shown.size(); ++k) {
        const Expected &frame = expected.at(k);
        const QColor background
            = frame.looks.latchedAlarm.isEmpty() ? backgroundFor(frame.history.last(), 0) : normal;
        QImage image(frame.size, QImage::Format_RGB32);
        const QImage like = imageFor(display.widget);
        image.setDotsPerMeterX(like.dotsPerMeterX());
        image.setDotsPerMeterY(like.dotsPerMeterY());
        QPainter painter(&image);
        drawReferenceFrame(painter, frame.size, background, frame.history.last(), frame.history,
                           frame.looks);
        painter.end();
        const Difference difference = compare(shown.at(k), image);
        QVERIFY2(difference.pixels == 0,
                 "step " + QByteArray::number(k + 1) + ": " + difference.describe());
    }
}

QTEST_MAIN(DisplayPictureTest)
#include "tst_displaypicture.moc"
