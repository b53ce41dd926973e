#include "Levels.h"
#include "PictureCheck.h"
#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "config/AlertLevel.h"
#include "display/DisplayLooks.h"
#include "display/aICDisp.h"
#include "display/reference/ReferenceFrame.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

// What a display shows when its reading cannot be taken at face value: no value yet, a
// stale value, an error answer; and readouts beyond what the digits can show. Each look is
// the plain drawing of the frame with the look over it, pixel for pixel.
class DisplayLooksTest : public QObject
{
    Q_OBJECT

private slots:
    void noValueYet();
    void noValueDoesNotBlink();
    void looks_data();
    void looks();
    void errorTextUntilCleared();
    void staleKeepsBlinkingAndAlerts();
    void outOfRangeMark_data();
    void outOfRangeMark();
    void tinyDisplaysWarnNothing_data();
    void tinyDisplaysWarnNothing();
    void latchedNoteLeavesTheDigits_data();
    void latchedNoteLeavesTheDigits();
};

namespace {

const QColor levelColour(200, 235, 200);
const QColor blinkColour(255, 120, 110);
const QColor blinkColour2(255, 225, 120);
const QColor traceColour(230, 0, 255);
const QSize panelSize(232, 143);
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// A display on a level table with one steady level over the whole scale, or one blinking
// level that alerts on every blink.
struct Display
{
    explicit Display(bool blinking = false, const QSize &size = panelSize)
    {
        table.levels
            = { blinking ? blinkingLevel(-100.0, 1000.0, blinkColour, blinkColour2, 60000, true)
                         : steadyLevel(-100.0, 1000.0, levelColour) };
        channel.setFullScale(10.0);
        channel.setLevelTable(&table);
        clock.setTimeSource([this] { return clockMs; });
        widget.setChannel(&channel);
        widget.setFrameClock(&clock);
        widget.resize(size);
    }

    void push(const QVector<double> &values)
    {
        for (const double v : values) {
            channel.pushValue(QString::number(v), v, 0);
            history << v;
        }
    }
    ClockTimer *blinkTimer() const { return channel.findChild<ClockTimer *>(); }

    AlertLevelTable table;
    ChannelState channel;
    qint64 clockMs = 0;
    FrameClock clock;
    aICDisp widget;
    QVector<double> history;
};

QVector<double> ramp(int count)
{
    QVector<double> values;
    for (int i = 0; i < count; ++i)
        values << 1.0 + 7.0 * i / count;
    return values;
}

// The display's first paint against the first plain drawing, each from fresh fonts.
Difference againstReference(QWidget &display, const QColor &background, double value,
                            const QVector<double> &history, const ReferenceLooks &looks)
{
    forgetDrawnGlyphs();
    const QImage shown = display.grab().toImage();
    forgetDrawnGlyphs();
    QImage expected = imageFor(display);
    QPainter painter(&expected);
    drawReferenceFrame(painter, display.size(), background, value, history, looks);
    painter.end();
    return compare(shown, expected);
}

int pixelsOf(const QImage &image, const QColor &colour, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Dark pixels (text) in the band of the first note line.
int darkPixelsInNoteLine(const QImage &image, int line)
{
    const int height = noteLineHeight(image.height());
    int count = 0;
    for (int y = line * height; y < (line + 1) * height; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

} // namespace

// No value yet: dashes on white and no trace, never a measured 0 in the level's colour.
void DisplayLooksTest::noValueYet()
{
    Display display;
    QVERIFY(!display.channel.hasValue());
    const Difference difference
        = againstReference(display.widget, Qt::white, noValue, {}, ReferenceLooks {});
    QVERIFY2(difference.pixels == 0, difference.describe());

    const QImage image = display.widget.grab().toImage();
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(pixelsOf(image, traceColour, image.rect()), 0);
    QCOMPARE(pixelsOf(image, levelColour, image.rect()), 0);

    // The dashes are not the digits of 0.
    QImage zero = imageFor(display.widget);
    QPainter painter(&zero);
    drawReferenceFrame(painter, panelSize, Qt::white, 0.0, {});
    painter.end();
    QVERIFY(compare(image, zero).pixels > 0);
}

// The level is not looked up before the first value: a blinking level neither blinks nor
// alerts for a value that was never measured.
void DisplayLooksTest::noValueDoesNotBlink()
{
    Display display(true);
    QSignalSpy alerts(&display.channel, SIGNAL(alert()));
    display.widget.grab();
    QVERIFY(!display.blinkTimer()->isActive());

    display.push({ 5.0 });
    const QImage image = display.widget.grab().toImage();
    QCOMPARE(image.pixelColor(1, 1), blinkColour);
    QVERIFY(display.blinkTimer()->isActive());
    QCOMPARE(alerts.count(), 0);
}

void DisplayLooksTest::looks_data()
{
    QTest::addColumn<QString>("staleReason");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("withValue");

    QTest::newRow("disconnected") << "disconnected" << QString() << true;
    QTest::newRow("old value") << "12 s old" << QString() << true;
    QTest::newRow("error answer") << QString() << "@GetValue Er: Unknown channel" << true;
    QTest::newRow("stale and error") << "disconnected"
                                     << "@GetValue Er: Unknown channel" << true;
    QTest::newRow("error before any value") << QString() << "@IsBusy Er: Unknown node" << false;
    QTest::newRow("stale before any value") << "disconnected" << QString() << false;
    QTest::newRow("a long error is cut")
        << QString() << "@SetTimerPreset Er: " + QString(200, QLatin1Char('x')) << true;
}

void DisplayLooksTest::looks()
{
    QFETCH(QString, staleReason);
    QFETCH(QString, errorText);
    QFETCH(bool, withValue);

    Display display;
    if (withValue)
        display.push(ramp(200));
    display.channel.setStaleReason(staleReason);
    display.channel.setErrorText(errorText);

    const QColor background = withValue ? levelColour : QColor(Qt::white);
    const double value = withValue ? display.history.last() : noValue;
    ReferenceLooks looks;
    looks.staleReason = staleReason;
    looks.errorText = errorText;
    const Difference difference
        = againstReference(display.widget, background, value, display.history, looks);
    QVERIFY2(difference.pixels == 0, difference.describe());

    const QImage image = display.widget.grab().toImage();
    const QPoint clear(image.width() - 2, image.height() - 2);
    if (!staleReason.isEmpty()) {
        // Faded, not another colour: lighter than the level's colour, and the trace is
        // still there in a lighter tone.
        const QColor faded = image.pixelColor(clear);
        QVERIFY(faded != background || !withValue);
        QVERIFY(faded.lightness() >= background.lightness());
        QCOMPARE(pixelsOf(image, traceColour, image.rect()), 0);
    } else if (withValue) {
        QCOMPARE(image.pixelColor(clear), background);
        QVERIFY(pixelsOf(image, traceColour, image.rect()) > 0);
    }
    int line = 0;
    for (const QString &note : { staleReason, errorText }) {
        if (note.isEmpty())
            continue;
        QVERIFY2(darkPixelsInNoteLine(image, line) > 0, qPrintable(note));
        ++line;
    }
}

void DisplayLooksTest::errorTextUntilCleared()
{
    Display display;
    display.push(ramp(50));
    display.widget.grab(); // a first drawing of the glyphs, which later ones differ from
    const QImage good = display.widget.grab().toImage();
    display.channel.setErrorText(QStringLiteral("@GetValue Er: Unknown channel"));
    QVERIFY(compare(display.widget.grab().toImage(), good).pixels > 0);
    display.channel.setErrorText(QString());
    const Difference difference = compare(display.widget.grab().toImage(), good);
    QVERIFY2(difference.pixels == 0, difference.describe());
}

// Stale changes the picture only: the level still blinks and alerts on every blink.
void DisplayLooksTest::staleKeepsBlinkingAndAlerts()
{
    Display display(true);
    display.push({ 5.0 });
    display.widget.grab();
    display.channel.setStaleReason(QStringLiteral("disconnected"));
    QSignalSpy alerts(&display.channel, SIGNAL(alert()));
    const QColor first = display.widget.grab().toImage().pixelColor(1, 60);
    QVERIFY(QMetaObject::invokeMethod(&display.channel, "alarmCycle"));
    display.clockMs += display.blinkTimer()->interval();
    const QColor second = display.widget.grab().toImage().pixelColor(1, 60);
    QCOMPARE(alerts.count(), 1);
    QVERIFY(display.blinkTimer()->isActive());
    QVERIFY(first != second);
}

void DisplayLooksTest::outOfRangeMark_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("sameDigits");

    // Each against a value within range whose readout has the same digits.
    QTest::newRow("100") << 100.0 << 99.999;
    QTest::newRow("123.4") << 123.4 << 99.999;
    QTest::newRow("a million") << 1.0e6 << 99.999;
    QTest::newRow("-10") << -10.0 << -9.999;
    QTest::newRow("-12.345") << -12.345 << -9.999;
}

// A value beyond the digits shows the largest digits with a mark that the same digits
// within range do not have.
void DisplayLooksTest::outOfRangeMark()
{
    QFETCH(double, value);
    QFETCH(double, sameDigits);
    QCOMPARE(aICDisp::mainDigits(value), aICDisp::mainDigits(sameDigits));
    QCOMPARE(aICDisp::extraDigits(value), aICDisp::extraDigits(sameDigits));

    const auto readoutOnly = [](double v) {
        Display display;
        display.table.levels.clear();
        display.push({ v });
        return display.widget.grab().toImage();
    };
    const Difference mark = compare(readoutOnly(value), readoutOnly(sameDigits));
    // A mark, not a stray pixel or two.
    QVERIFY2(mark.pixels > 20 && mark.largest > 200, mark.describe());
}

void DisplayLooksTest::tinyDisplaysWarnNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("3 x 2") << QSize(3, 2);
    QTest::newRow("12 x 4") << QSize(12, 4);
    QTest::newRow("a sliver") << QSize(60, 3);
    QTest::newRow("a thread") << QSize(2, 60);
}

// However small a display gets, its readout is drawn at a valid size: Qt warns of nothing.
void DisplayLooksTest::tinyDisplaysWarnNothing()
{
    QFETCH(QSize, size);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings << message;
        });
    for (const double value : { noValue, 5.23456, 150.0, -0.5 }) {
        Display display(false, size);
        if (value == value)
            display.push(ramp(200) << value);
        display.channel.setStaleReason(QStringLiteral("disconnected"));
        display.channel.setErrorText(QStringLiteral("@GetValue Er: Unknown channel"));
        QImage image = imageFor(display.widget);
        display.widget.render(&image);
        display.widget.render(&image);
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void DisplayLooksTest::latchedNoteLeavesTheDigits_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("85 wide, as 40 panels on 1024 x 768") << 85;
    QTest::newRow("177 wide, as the 100-panel window") << 177;
    QTest::newRow("400 wide") << 400;
}

// A latched alarm's note never covers the digits: the readout gives up the height of the
// note's plate, and no pixel of the digits' ink lies on the plate. The plate stays inside the
// border, and from the displays of a 100-panel window up there is a note.
void DisplayLooksTest::latchedNoteLeavesTheDigits()
{
    QFETCH(int, width);
    const QString label = QStringLiteral("Alarm 14:02:11");
    for (int height = 16; height <= 160; ++height) {
        const QSize size(width, height);
        const LatchedNoteLayout note = latchedNoteLayout(size, label);
        const QString at = QStringLiteral("%1 x %2").arg(width).arg(height);
        if (height >= 70)
            QVERIFY2(!note.lines.isEmpty(), qPrintable("no note at " + at));
        if (note.lines.isEmpty()) {
            QCOMPARE(note.readout, QRect(QPoint(0, 0), size));
            continue;
        }
        const int border = latchedBorderWidth(size);
        QVERIFY2(QRect(QPoint(0, 0), size)
                     .adjusted(border, border, -border, -border)
                     .contains(note.plate),
                 qPrintable("plate over the border at " + at));
        QVERIFY2(!note.readout.intersects(note.plate),
                 qPrintable("readout over the plate at " + at));
        for (const double value : { 5.0, 8.888, 0.111 }) {
            QImage readout(size, QImage::Format_ARGB32_Premultiplied);
            readout.fill(Qt::white);
            QPainter painter(&readout);
            painter.setPen(Qt::black);
            painter.translate(note.readout.topLeft());
            drawReferenceReadout(painter, note.readout.size(), value);
            painter.end();
            int covered = 0;
            int ink = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const bool dark = qGray(readout.pixel(x, y)) < 192;
                    ink += dark;
                    covered += dark && note.plate.contains(x, y);
                }
            }
            QVERIFY2(ink > 0, qPrintable("no digits at " + at));
            QVERIFY2(covered == 0,
                     qPrintable(QString::number(covered) + " pixels of " + QString::number(value)
                                + " under the plate at " + at));
        }
    }
}

QTEST_MAIN(DisplayLooksTest)
#include "tst_displaylooks.moc"
