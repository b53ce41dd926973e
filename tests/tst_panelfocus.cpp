#include "MonitorRig.h"
#include "app/Body.h"
#include "channel/ChannelState.h"
#include "display/DisplayLooks.h"
#include "display/FrameClock.h"
#include "display/aICDisp.h"
#include "panel/aIC.h"
#include "session/Session.h"

#include <QApplication>
#include <QtTest>

// The panel that has the keyboard's focus, as the operator sees it and moves it: a frame
// drawn on its display, moved by a click, by Tab and by the arrow keys in the order of the
// panels' cells, and Space acknowledging the panel that shows it.
class PanelFocusTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frameFollowsTheClick();
    void keysMoveInGridOrder_data();
    void keysMoveInGridOrder();
    void spaceAcknowledgesTheFramedPanel();

private:
    aIC *panel(const QString &name) const;
    aIC *focused() const;
    QImage displayOf(const QString &name) const;
    // Whether the frame's dashes, black and white, are on the display: the ring of its
    // width inside the latched border's room, along the top edge.
    static bool framed(const QImage &display);

    std::unique_ptr<MonitorRig> rig;
};

namespace {

// Listed out of their order in the grid ("Position in Window" is the column, then the row),
// which is, row by row:
//   A B C
//   D . E
const QByteArray fivePanels = "ModuleNames=C, E, A, D, B\n"
                              "[A]\nid=1\ndriver=d\nch=a\nfull_scale=10\nPosition in Window=0, 0\n"
                              "[B]\nid=2\ndriver=d\nch=b\nfull_scale=10\nPosition in Window=1, 0\n"
                              "[C]\nid=3\ndriver=d\nch=c\nfull_scale=10\nPosition in Window=2, 0\n"
                              "[D]\nid=4\ndriver=d\nch=d\nfull_scale=10\nPosition in Window=0, 1\n"
                              "[E]\nid=5\ndriver=d\nch=e\nfull_scale=10\nPosition in Window=2, 1\n"
                              "[Levels]\nLevelNames=Normal, Alarm\n"
                              "[Normal]\nLevel=1\nRange=0, 8\nColor=0, 200, 0\n"
                              "[Alarm]\nLevel=2\nRange=8, 100\nColor=220, 0, 0\nBrink=1\n"
                              "Color2=255, 220, 220\nCycle=400\n";

QByteArray valueOf(const char *channel, double value)
{
    return QByteArray("d.") + channel + ">Pelun @GetValue " + QByteArray::number(value) + "\n";
}

} // namespace

void PanelFocusTest::init()
{
    rig = std::make_unique<MonitorRig>(fivePanels);
    bool ok = false;
    rig->connect(&ok);
    QVERIFY(ok);
    rig->window().findChild<FrameClock *>()->setTimeSource([] { return qint64(0); });
    rig->window().show();
    QApplication::setActiveWindow(&rig->window());
    QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
}

void PanelFocusTest::cleanup()
{
    rig.reset();
}

aIC *PanelFocusTest::panel(const QString &name) const
{
    for (aIC *each : rig->window().panels())
        if (each->moduleName() == name)
            return each;
    return nullptr;
}

aIC *PanelFocusTest::focused() const
{
    return qobject_cast<aIC *>(QApplication::focusWidget());
}

QImage PanelFocusTest::displayOf(const QString &name) const
{
    return panel(name)->findChild<aICDisp *>()->grab().toImage();
}

bool PanelFocusTest::framed(const QImage &display)
{
    const int y = latchedBorderWidth(display.size()) + focusFrameWidth() / 2;
    int black = 0;
    int white = 0;
    for (int x = display.width() / 4; x < display.width() * 3 / 4; ++x) {
        black += display.pixelColor(x, y) == Qt::black;
        white += display.pixelColor(x, y) == Qt::white;
    }
    return black > 3 && white > 3;
}

// A click on a panel frames its display, and only its: before and after, the displays differ
// where the frame is, and the one left goes back to its picture without the frame.
void PanelFocusTest::frameFollowsTheClick()
{
    rig->exchange(valueOf("a", 5) + valueOf("b", 5));
    const QImage a = displayOf(QStringLiteral("A"));
    const QImage b = displayOf(QStringLiteral("B"));
    QVERIFY(!framed(a) && !framed(b));

    QTest::mouseClick(panel(QStringLiteral("A"))->findChild<aICDisp *>(), Qt::LeftButton);
    QCOMPARE(focused(), panel(QStringLiteral("A")));
    const QImage aFocused = displayOf(QStringLiteral("A"));
    QVERIFY(framed(aFocused));
    QCOMPARE(displayOf(QStringLiteral("B")), b);
    // The frame and nothing else: every pixel that changed lies in its ring.
    const int inset = latchedBorderWidth(a.size());
    const QRect outside = a.rect().adjusted(inset, inset, -inset, -inset);
    const QRect inside = outside.adjusted(focusFrameWidth(), focusFrameWidth(), -focusFrameWidth(),
                                          -focusFrameWidth());
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == aFocused.pixel(x, y))
                continue;
            ++changed;
            QVERIFY2(outside.contains(x, y) && !inside.contains(x, y),
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
    QVERIFY(changed > 0);

    QTest::mouseClick(panel(QStringLiteral("B"))->findChild<aICDisp *>(), Qt::LeftButton);
    QCOMPARE(focused(), panel(QStringLiteral("B")));
    QVERIFY(framed(displayOf(QStringLiteral("B"))));
    QCOMPARE(displayOf(QStringLiteral("A")), a);
}

void PanelFocusTest::keysMoveInGridOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");

    const int none = Qt::NoModifier;
    QTest::newRow("Tab along the row") << "A" << int(Qt::Key_Tab) << none << "B";
    QTest::newRow("Tab to the next row") << "C" << int(Qt::Key_Tab) << none << "D";
    QTest::newRow("Tab over the empty cell") << "D" << int(Qt::Key_Tab) << none << "E";
    QTest::newRow("Shift+Tab back a row")
        << "D" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "C";
    QTest::newRow("Right") << "B" << int(Qt::Key_Right) << none << "C";
    QTest::newRow("Right to the next row") << "C" << int(Qt::Key_Right) << none << "D";
    QTest::newRow("Left") << "E" << int(Qt::Key_Left) << none << "D";
    QTest::newRow("Left at the first stays") << "A" << int(Qt::Key_Left) << none << "A";
    QTest::newRow("Right at the last stays") << "E" << int(Qt::Key_Right) << none << "E";
    QTest::newRow("Down") << "A" << int(Qt::Key_Down) << none << "D";
    QTest::newRow("Down the last column") << "C" << int(Qt::Key_Down) << none << "E";
    QTest::newRow("Down to the nearest column") << "B" << int(Qt::Key_Down) << none << "D";
    QTest::newRow("Up") << "E" << int(Qt::Key_Up) << none << "C";
    QTest::newRow("Up at the top stays") << "B" << int(Qt::Key_Up) << none << "B";
    QTest::newRow("Down at the bottom stays") << "D" << int(Qt::Key_Down) << none << "D";
}

// Real keys on the panel that has the focus move it as the grid reads, and the frame goes
// with it.
void PanelFocusTest::keysMoveInGridOrder()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    QTest::mouseClick(panel(from)->findChild<aICDisp *>(), Qt::LeftButton);
    QCOMPARE(focused(), panel(from));
    QTest::keyClick(focused(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(focused());
    QCOMPARE(focused()->moduleName(), to);
    QVERIFY(framed(displayOf(to)));
    if (from != to)
        QVERIFY(!framed(displayOf(from)));
}

// Two latched alarms: Space acknowledges the one that the keys framed, and only it.
void PanelFocusTest::spaceAcknowledgesTheFramedPanel()
{
    rig->exchange(valueOf("a", 9) + valueOf("b", 9) + valueOf("a", 5) + valueOf("b", 5));
    QVERIFY(panel(QStringLiteral("A"))->channel()->alarm().unacknowledged());
    QVERIFY(panel(QStringLiteral("B"))->channel()->alarm().unacknowledged());
    QTest::mouseClick(panel(QStringLiteral("A"))->findChild<aICDisp *>(), Qt::LeftButton);
    QTest::keyClick(focused(), Qt::Key_Right);
    QVERIFY(framed(displayOf(QStringLiteral("B"))));
    QTest::keyClick(focused(), Qt::Key_Space);
    QVERIFY(!panel(QStringLiteral("B"))->channel()->alarm().unacknowledged());
    QVERIFY(panel(QStringLiteral("A"))->channel()->alarm().unacknowledged());
}

QTEST_MAIN(PanelFocusTest)
#include "tst_panelfocus.moc"
