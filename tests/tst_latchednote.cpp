#include "DisplayRig.h"
#include "Levels.h"
#include "config/AlertLevel.h"
#include "display/DisplayLooks.h"

#include <QSettings>
#include <QtTest>

#include <array>
#include <cmath>

// The note and border of a latched alarm as the operator reads them off the screen: the
// note's capitals against the digits beside it at every size that shows digits, its
// descenders whole, its plate clear of the stale hatch, and the border told apart from every
// level's colour by eyes that do not tell red from green.
class LatchedNoteTest : public QObject
{
    Q_OBJECT

private slots:
    void legibleBesideTheDigits_data();
    void legibleBesideTheDigits();
    void shownAtTheUsualSizes_data();
    void shownAtTheUsualSizes();
    void clearOfTheStaleHatch_data();
    void clearOfTheStaleHatch();
    void staleReasonInsideTheFrames_data();
    void staleReasonInsideTheFrames();
    void borderWithoutColour_data();
    void borderWithoutColour();
};

namespace {

const QColor normalColour(180, 230, 180);
const QColor highColour(255, 200, 120);
const QColor highColour2(255, 240, 160);

// A display that has been in "High" and is back in "Normal", its alarm unacknowledged; the
// value 8.888 has the widest digits, and a single value draws no trace.
struct LatchedDisplay : DisplayRig
{
    explicit LatchedDisplay(const QSize &size, const QVector<AlertLevel> &levels = defaultLevels())
        : DisplayRig(levels, size)
    {
    }

    static QVector<AlertLevel> defaultLevels()
    {
        AlertLevel normal = steadyLevel(0.0, 8.0, normalColour);
        normal.Name = QStringLiteral("Normal");
        AlertLevel high = blinkingLevel(9.0, 100.0, highColour, highColour2, 500);
        high.Name = QStringLiteral("High");
        return { normal, high };
    }

    void latch(double inAlarm, double after)
    {
        push(inAlarm);
        push(after);
        QVERIFY(channel.alarm().state() == AlarmState::ReturnedUnacknowledged);
    }
    LatchedNoteLayout note() const
    {
        return latchedNoteLayout(widget.size(), channel.alarm().label());
    }
};

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// The rows from the first to the last with ink in `area`; empty for none.
std::pair<int, int> inkRows(const QImage &image, const QRect &area)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(image.pixel(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return { top, bottom };
}

// The capital's height: the ink of the first column with ink in `area` (the stem of the
// "H" that the note begins with).
int firstStemHeight(const QImage &image, const QRect &area, int *stemBottom)
{
    for (int x = area.left(); x <= area.right(); ++x) {
        const auto [top, bottom] = inkRows(image, QRect(x, area.top(), 1, area.height()));
        if (top >= 0) {
            *stemBottom = bottom;
            return bottom - top + 1;
        }
    }
    return 0;
}

// sRGB and its light, for the colour-vision simulation and the colour difference.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encoded(double linearValue)
{
    const double c = std::clamp(linearValue, 0.0, 1.0);
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return int(std::lround(v * 255.0));
}

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado, Oliveira and Fernandes (2009), severity 1, on linear RGB.
const Matrix protanopia { { { 0.152286, 1.052583, -0.204868 },
                            { 0.114503, 0.786281, 0.099216 },
                            { -0.003882, -0.048116, 1.051998 } } };
const Matrix deuteranopia { { { 0.367322, 0.860646, -0.227968 },
                              { 0.280085, 0.672501, 0.047413 },
                              { -0.011820, 0.042940, 0.968881 } } };

QColor simulated(const QColor &colour, const Matrix &m)
{
    const double rgb[3] = { linear(colour.red()), linear(colour.green()), linear(colour.blue()) };
    int out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = encoded(m[row][0] * rgb[0] + m[row][1] * rgb[1] + m[row][2] * rgb[2]);
    return QColor(out[0], out[1], out[2]);
}

// CIE 1976 L*a*b* under D65.
std::array<double, 3> lab(const QColor &colour)
{
    const double r = linear(colour.red());
    const double g = linear(colour.green());
    const double b = linear(colour.blue());
    const double xyz[3]
        = { (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, 0.2126 * r + 0.7152 * g + 0.0722 * b,
            (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883 };
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = xyz[i] > 216.0 / 24389.0 ? std::cbrt(xyz[i])
                                        : (24389.0 / 27.0 * xyz[i] + 16.0) / 116.0;
    return { 116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2]) };
}

double deltaE(const QColor &a, const QColor &b)
{
    const auto p = lab(a);
    const auto q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

AlertLevelTable demoLevels()
{
    const QSettings demo(QStringLiteral(PELUN_EXAMPLES "/Pelun.ini"), QSettings::IniFormat);
    AlertLevelTable table = readAlertLevelTable(demo);
    // The demo's colours are what these tests look at; its alarm filters would only hold a
    // single value's entry back.
    for (AlertLevel &level : table.levels)
        level.OnDelay = 0;
    return table;
}

} // namespace

void LatchedNoteTest::legibleBesideTheDigits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("noted");
    for (const QSize &size : { QSize(384, 25), QSize(600, 30), QSize(85, 50), QSize(177, 70),
                               QSize(232, 143), QSize(292, 134), QSize(400, 100), QSize(480, 340),
                               QSize(90, 220), QSize(60, 300), QSize(800, 500), QSize(1600, 1000) })
        QTest::addRow("%dx%d", size.width(), size.height()) << size << true;
    // Every size between: where there is a note, it is as legible.
    for (const int width : { 45, 70, 120, 177, 260, 400 })
        for (int height = 16; height <= 220; height += 6)
            QTest::addRow("%dx%d", width, height)
                << QSize(width, height) << (width >= 120 && height >= 40);
}

// The note's capitals are at least 40 % of the digits' height, up to capitals of 80 pixels,
// and its "g" keeps its tail: nothing of the note reaches the plate's edges. A display
// without a note keeps all of its room for the digits.
void LatchedNoteTest::legibleBesideTheDigits()
{
    QFETCH(QSize, size);
    QFETCH(bool, noted);
    LatchedDisplay display(size);
    display.latch(9.5, 8.888);
    const LatchedNoteLayout note = display.note();
    if (noted)
        QVERIFY2(!note.lines.isEmpty(), "no note");
    if (note.lines.isEmpty()) {
        QCOMPARE(note.readout, QRect(QPoint(0, 0), size));
        return;
    }
    const QImage image = display.picture();
    QCOMPARE(image.pixelColor(note.plate.topLeft()), highColour);
    QCOMPARE(image.pixelColor(note.plate.bottomRight()), highColour);

    const int border = latchedBorderWidth(size);
    const QRect inside = image.rect().adjusted(border, border, -border, -border);
    const auto [digitsTop, digitsBottom] = inkRows(image, note.readout & inside);
    QVERIFY2(digitsTop >= 0, "no digits");
    const int digits = digitsBottom - digitsTop + 1;

    const QRect firstLine(note.plate.left(), note.plate.top(), note.plate.width(),
                          note.lineHeight + 2);
    int stemBottom = 0;
    const int capitals = firstStemHeight(image, firstLine, &stemBottom);
    const QByteArray sizes = "capitals " + QByteArray::number(capitals) + " px, digits "
        + QByteArray::number(digits) + " px";
    QVERIFY2(capitals >= 0.4 * digits || capitals >= 79, sizes);
    QVERIFY2(capitals <= 81, sizes);

    // Whole: the plate's edge rows and columns have no ink, and the first line reaches below
    // the capital's foot by the tail of its "g".
    const auto [inkTop, inkBottom] = inkRows(image, note.plate);
    QVERIFY(inkTop > note.plate.top());
    QVERIFY(inkBottom < note.plate.bottom());
    for (int y = note.plate.top(); y <= note.plate.bottom(); ++y) {
        QVERIFY(!isInk(image.pixel(note.plate.left(), y)));
        QVERIFY(!isInk(image.pixel(note.plate.right(), y)));
    }
    QVERIFY2(inkRows(image, firstLine).second >= stemBottom + capitals / 6, sizes);
}

void LatchedNoteTest::shownAtTheUsualSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("the 100-panel window's") << QSize(177, 70);
    // The display of the panel's form as it opens, and as the demo's window opens it.
    QTest::newRow("the panel's own") << QSize(292, 134);
    QTest::newRow("the demo window's") << QSize(384, 25);
    QTest::newRow("40 panels on 1024 x 768") << QSize(85, 70);
}

// Where the window shows its panels at their usual sizes, a latched alarm is named on the
// display itself: the note's text is drawn.
void LatchedNoteTest::shownAtTheUsualSizes()
{
    QFETCH(QSize, size);
    LatchedDisplay display(size);
    display.latch(9.5, 5.0);
    const LatchedNoteLayout note = display.note();
    QVERIFY(!note.lines.isEmpty());
    const QImage image = display.picture();
    QVERIFY(inkRows(image, note.plate.adjusted(1, 1, -1, -1)).first >= 0);
}

void LatchedNoteTest::clearOfTheStaleHatch_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("177x70") << QSize(177, 70);
    QTest::newRow("232x143") << QSize(232, 143);
    QTest::newRow("800x500") << QSize(800, 500);
}

// The stale veil and its hatch fade the frame, not the note: its plate is the same pixels
// with and without them.
void LatchedNoteTest::clearOfTheStaleHatch()
{
    QFETCH(QSize, size);
    LatchedDisplay display(size);
    display.latch(9.5, 5.0);
    display.picture(); // a first drawing of the glyphs, which later ones differ from
    const QRect plate = display.note().plate;
    const QImage current = display.picture().copy(plate);
    display.channel.setStaleReason(QStringLiteral("disconnected"));
    const QImage stale = display.picture();
    QVERIFY(stale.pixelColor(size.width() / 2, size.height() / 3) != normalColour);
    QCOMPARE(stale.copy(plate), current);
}

void LatchedNoteTest::staleReasonInsideTheFrames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("focused");
    for (const bool focused : { false, true }) {
        for (const QSize &size : { QSize(177, 70), QSize(292, 134), QSize(800, 500) })
            QTest::newRow(qPrintable(QStringLiteral("%1x%2%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(focused ? QStringLiteral(" focused") : QString())))
                << size << focused;
    }
}

// Neither the latched border nor the focus frame covers the stale reason: its line, inside
// the border, has the ink of a whole line of text.
void LatchedNoteTest::staleReasonInsideTheFrames()
{
    QFETCH(QSize, size);
    QFETCH(bool, focused);
    LatchedDisplay display(size);
    display.latch(9.5, 5.0);
    display.channel.setStaleReason(QStringLiteral("disconnected"));
    display.widget.setFocusShown(focused);
    const QImage image = display.picture();
    const int frames = latchedBorderWidth(size);
    const int line = noteLineHeight(size.height());
    const auto [top, bottom] = inkRows(image, QRect(frames, frames, size.width() / 2, line));
    QVERIFY(top >= frames);
    QVERIFY2(bottom - top + 1 >= (line - 2) * 6 / 10,
             qPrintable(QStringLiteral("ink in rows %1 to %2").arg(top).arg(bottom)));
}

void LatchedNoteTest::borderWithoutColour_data()
{
    QTest::addColumn<int>("alarmLevel");
    QTest::addColumn<double>("after");
    const AlertLevelTable levels = demoLevels();
    QVERIFY(levels.levels.size() >= 2);
    for (int k = 0; k < levels.levels.size(); ++k) {
        const AlertLevel &alarm = levels.levels.at(k);
        if (!alarm.Brink)
            continue;
        for (const AlertLevel &after : levels.levels) {
            if (after.Brink)
                continue;
            QTest::newRow(qPrintable(alarm.Name + QStringLiteral(", then ") + after.Name))
                << k << (after.RangeLow + after.RangeHigh) / 2.0;
        }
        QTest::newRow(qPrintable(alarm.Name + QStringLiteral(", then no level"))) << k << -1.0;
    }
}

// The demo's levels, each alarm level latched over each level that can follow it: across the
// border, in a deuteranopia and a protanopia simulation, its middle ring differs from every
// level's colour (both colours of a blinking one, and the white of no level) as much as two
// clearly different colours do, and from the two rings beside it.
void LatchedNoteTest::borderWithoutColour()
{
    QFETCH(int, alarmLevel);
    QFETCH(double, after);
    const AlertLevelTable table = demoLevels();
    LatchedDisplay display(QSize(232, 143), table.levels);
    const AlertLevel &alarm = table.levels.at(alarmLevel);
    display.latch((alarm.RangeLow + std::min(alarm.RangeHigh, alarm.RangeLow + 1.0)) / 2.0, after);
    const QImage image = display.picture();

    QVector<QColor> levelColours { Qt::white };
    for (const AlertLevel &level : table.levels)
        levelColours << level.Color << (level.Brink ? level.Color2 : level.Color);
    const int ring = latchedBorderWidth(image.size()) / 3;
    const int y = image.height() / 2 + 1;
    for (const Matrix *vision : { &deuteranopia, &protanopia }) {
        const QColor outer = simulated(image.pixelColor(ring / 2, y), *vision);
        const QColor middle = simulated(image.pixelColor(ring + ring / 2, y), *vision);
        const QColor inner = simulated(image.pixelColor(2 * ring + ring / 2, y), *vision);
        QVERIFY(deltaE(middle, outer) >= 40.0);
        QVERIFY(deltaE(middle, inner) >= 40.0);
        for (const QColor &level : levelColours) {
            const double difference = deltaE(middle, simulated(level, *vision));
            QVERIFY2(difference >= 40.0,
                     qPrintable(QStringLiteral("%1 from %2: %3")
                                    .arg(image.pixelColor(ring + ring / 2, y).name(), level.name())
                                    .arg(difference)));
        }
    }
}

QTEST_MAIN(LatchedNoteTest)
#include "tst_latchednote.moc"
