#include "MonitorRig.h"
#include "app/Body.h"
#include "app/WindowFit.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "device/ChannelDriver.h"
#include "display/DisplayLooks.h"
#include "display/aICDisp.h"
#include "panel/aIC.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

namespace {

// `count` modules, `columns` to a row of the grid.
QByteArray grid(int count, int columns)
{
    QByteArray names;
    QByteArray sections;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "M" + QByteArray::number(i);
        names += (i ? ", " : "") + name;
        sections += "[" + name + "]\nPosition in Window=" + QByteArray::number(i % columns) + ", "
            + QByteArray::number(i / columns) + "\n";
    }
    return "ModuleNames=" + names + "\n" + sections;
}

// Rows of the display's picture that hold ink of the readout: black, with grey edges, of
// which those darker than middle grey count. The trace and the grid lines are lighter.
int inkedRows(const QImage &picture)
{
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (qGray(c.rgb()) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

} // namespace

// The window opens large enough for every readout to be read, within its screen.
class WindowFitTest : public QObject
{
    Q_OBJECT

private slots:
    void opensLargeEnough_data();
    void opensLargeEnough();
    void staysOnTheScreen();
    void everyChannelReachable_data();
    void everyChannelReachable();
};

void WindowFitTest::opensLargeEnough_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("grows");
    // The form's size, but wide enough for the whole status line.
    QTest::newRow("one panel") << 1 << 1 << true;
    // Three rows fill the form's height only without the status line below the grid.
    QTest::newRow("three in a column") << 3 << 1 << true;
    QTest::newRow("40 in 8 columns") << 40 << 8 << true;
    QTest::newRow("12 in one row") << 12 << 12 << true;
}

void WindowFitTest::opensLargeEnough()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(bool, grows);
    MonitorRig rig(grid(count, columns));
    Body &window = rig.window();
    QCOMPARE(window.size() != QSize(496, 184), grows);
    QVERIFY(window.width() >= 496 && window.height() >= 184);
    // The status line is not cut at the opening size, unless the screen is too narrow for it.
    auto *status = window.findChild<QLabel *>(QStringLiteral("connectionStatus"));
    QVERIFY(status);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(status->width() >= status->sizeHint().width()
                 || window.width() == window.screen()->availableGeometry().width(),
             qPrintable(status->text()));

    // Logged in, so that no display is drawn stale (faded) while its ink is counted.
    bool connected = false;
    rig.connect(&connected);
    QVERIFY(connected);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<aIC *> panels = window.findChildren<aIC *>();
    QCOMPARE(panels.size(), count);
    // Where the screen has the room, every display is as large as those of 100 panels in a
    // 1920 x 1080 window; else no smaller than its digits need.
    const QSize available = window.screen()->availableGeometry().size();
    const QSize least = window.width() < available.width() && window.height() < available.height()
        ? openingDisplaySize
        : readableDisplaySize();
    for (aIC *panel : panels) {
        auto *display = panel->findChild<aICDisp *>();
        QVERIFY2(
            display->width() >= least.width() && display->height() >= least.height(),
            qPrintable(QStringLiteral("%1 x %2").arg(display->width()).arg(display->height())));
        // The tallest ink is the digits' (a value of 0 shows " 0.0" and "00"); before its first
        // value a display shows dashes only.
        panel->channelDriver()->channel()->state()->pushValue(QStringLiteral("0"), 0.0, 0);
        QVERIFY(inkedRows(display->grab().toImage()) >= readableDigitPixels);
    }
}

void WindowFitTest::staysOnTheScreen()
{
    MonitorRig rig(grid(200, 1));
    const QSize available = rig.window().screen()->availableGeometry().size();
    QCOMPARE(rig.window().height(), available.height());
    QVERIFY(rig.window().width() <= available.width());
}

void WindowFitTest::everyChannelReachable_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("narrowedTo"); // how small the operator makes the window
    QTest::newRow("40 in 8 columns, wider than the screen") << 40 << 8 << QSize();
    QTest::newRow("200 in one column, taller than the screen") << 200 << 1 << QSize();
    QTest::newRow("12 in 4 columns, the window made small") << 12 << 4 << QSize(200, 120);
}

// However many panels and however small the window, each display keeps readable digits and
// the grid scrolls to every one.
void WindowFitTest::everyChannelReachable()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QSize, narrowedTo);
    MonitorRig rig(grid(count, columns));
    Body &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (narrowedTo.isValid())
        window.resize(narrowedTo);
    const QSize available = window.screen()->availableGeometry().size();
    QVERIFY(window.width() <= available.width() && window.height() <= available.height());
    auto *area = window.findChild<QScrollArea *>(QStringLiteral("panelArea"));
    QVERIFY(area);
    const QSize readable = readableDisplaySize();
    for (aIC *panel : window.findChildren<aIC *>()) {
        auto *display = panel->findChild<aICDisp *>();
        QVERIFY(display->width() >= readable.width() && display->height() >= readable.height());
        area->ensureWidgetVisible(display, 0, 0);
        QCoreApplication::processEvents();
        const QRect shown(display->mapTo(area->viewport(), QPoint()), display->size());
        QVERIFY2(area->viewport()->rect().contains(shown),
                 qPrintable(panel->moduleName() + QStringLiteral(" is out of reach")));
    }
}

QTEST_MAIN(WindowFitTest)
#include "tst_windowfit.moc"
