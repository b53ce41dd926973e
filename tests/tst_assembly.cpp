#include "MonitorRig.h"
#include "app/Body.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "device/ChannelDriver.h"
#include "display/aICDisp.h"
#include "panel/aIC.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {

// A grid cell as (column, row), the order of "Position in Window".
using Cell = QPoint;

QList<aIC *> panelsOf(Body &window)
{
    return window.findChildren<aIC *>();
}

QList<Cell> cellsOf(Body &window)
{
    auto *base = window.findChild<QGridLayout *>(QStringLiteral("Base"));
    QList<Cell> cells;
    for (aIC *panel : panelsOf(window)) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int index = base->indexOf(panel);
        if (index >= 0)
            base->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        cells.append(Cell(column, row));
    }
    return cells;
}

// A pixel near a corner, where neither text nor trace reaches.
QColor backgroundOf(QWidget *widget)
{
    return widget->grab().toImage().pixelColor(widget->width() - 2, 1);
}

QColor labelBackground(aIC *panel)
{
    return backgroundOf(panel->findChild<QLabel *>(QStringLiteral("ModuleName")));
}

} // namespace

class AssemblyTest : public QObject
{
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
    void labelsInConfigurationOrder();
    void colours();
    void displaysShareTheWindowsLevels();
    void configurationProblemsInTheWindow_data();
    void configurationProblemsInTheWindow();
};

void AssemblyTest::positions_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QList<Cell>>("cells");
    QTest::newRow("no positions: one column in list order")
        << QByteArray("ModuleNames=A, B, C\n") << QList<Cell> { { 0, 0 }, { 0, 1 }, { 0, 2 } };
    QTest::newRow("column then row")
        << QByteArray("ModuleNames=A\n[A]\nPosition in Window=2, 0\n") << QList<Cell> { { 2, 0 } };
    QTest::newRow("two panels in one cell")
        << QByteArray("ModuleNames=A, B\n[A]\nPosition in Window=1, 1\n"
                      "[B]\nPosition in Window=1, 1\n")
        << QList<Cell> { { 1, 1 }, { 1, 1 } };
    QTest::newRow("a name twice: rows of their own indexes")
        << QByteArray("ModuleNames=A, A\n") << QList<Cell> { { 0, 0 }, { 0, 1 } };
    // The layout would leave a panel at a negative cell out of the window, alive and
    // driving its device.
    QTest::newRow("negative row or column counts as 0")
        << QByteArray("ModuleNames=A, B\n[A]\nPosition in Window=0, -1\n"
                      "[B]\nPosition in Window=-2, 1\n")
        << QList<Cell> { { 0, 0 }, { 0, 1 } };
    QTest::newRow("short position falls back to the index")
        << QByteArray("ModuleNames=A, B\n[B]\nPosition in Window=3\n")
        << QList<Cell> { { 0, 0 }, { 0, 1 } };
}

void AssemblyTest::positions()
{
    QFETCH(QByteArray, settings);
    MonitorRig rig(settings);
    QTEST(cellsOf(rig.window()), "cells");
}

void AssemblyTest::labelsInConfigurationOrder()
{
    MonitorRig rig("ModuleNames=First, Mon 2, First\n");
    QStringList labels;
    for (aIC *panel : panelsOf(rig.window()))
        labels.append(panel->findChild<QLabel *>(QStringLiteral("ModuleName"))->text());
    QCOMPARE(labels, (QStringList { "First", "Mon 2", "First" }));
}

void AssemblyTest::colours()
{
    MonitorRig rig(
        "ModuleNames=Own, Short, None\n[Own]\nColor=10, 20, 30\n[Short]\nColor=10, 20\n");
    const QList<aIC *> panels = panelsOf(rig.window());
    QCOMPARE(panels.size(), 3);
    QCOMPARE(panels.at(0)->palette().color(QPalette::Window), QColor(10, 20, 30));
    QCOMPARE(panels.at(1)->styleSheet(), QString());
    QCOMPARE(panels.at(2)->styleSheet(), QString());

    rig.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window()));
    QCOMPARE(labelBackground(panels.at(0)), QColor(10, 20, 30));
    QCOMPARE(labelBackground(panels.at(1)), QColor(180, 140, 120));
    QCOMPARE(labelBackground(panels.at(2)), QColor(180, 140, 120));
}

// Every display starts at the value 0, so each paints the colour of the level that holds 0.
void AssemblyTest::displaysShareTheWindowsLevels()
{
    MonitorRig rig("ModuleNames=A, B, C\n[Levels]\nLevelNames=Low\n[Low]\nRange=-1, 1\n"
                   "Color=0, 90, 200\n");
    // Logged in, so that no display is drawn stale (under a veil) while its colour is read.
    bool connected = false;
    rig.connect(&connected);
    QVERIFY(connected);
    rig.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window()));
    const QList<aIC *> panels = panelsOf(rig.window());
    QCOMPARE(panels.size(), 3);
    for (aIC *panel : panels) {
        auto *display = panel->findChild<aICDisp *>(QStringLiteral("disp"));
        // Before its first value a display is white whatever the levels say.
        panel->channelDriver()->channel()->state()->pushValue(QStringLiteral("0"), 0.0, 0);
        QCOMPARE(backgroundOf(display), QColor(0, 90, 200));
    }
}

void AssemblyTest::configurationProblemsInTheWindow_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("count"); // empty: none shown
    QTest::addColumn<QString>("marked"); // the panel with a mark, and part of its tooltip
    QTest::addColumn<QString>("finding");
    const auto modules = [](const QByteArray &a, const QByteArray &b) {
        return "ModuleNames=A, B\n[A]\ntype=CT08\nid=1\ndriver=d\nch=a\nparent=1\n" + a
            + "\n[B]\ntype=CT08\nid=2\ndriver=d\nch=b\n" + b + "\n";
    };
    QTest::newRow("clean") << modules("full_scale=10", "full_scale=10") << QString() << QString()
                           << QString();
    // A misspelt key reads as a believable default: the panel says so.
    QTest::newRow("a misspelt key of one module")
        << modules("full_scal=1000", "full_scale=10") << QStringLiteral("1 configuration problem")
        << QStringLiteral("A") << QStringLiteral("full_scal");
    QTest::newRow("a general key and a module's")
        << "MonitorCycel=500\n" + modules("full_scale=10", "full_scale=0")
        << QStringLiteral("2 configuration problems") << QStringLiteral("B")
        << QStringLiteral("full_scale");
}

// Whatever --check would find is told in the window: a count before the status line that
// lists them, and a mark on each panel whose section has one.
void AssemblyTest::configurationProblemsInTheWindow()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, count);
    QFETCH(QString, marked);
    QFETCH(QString, finding);
    MonitorRig rig(settings);
    rig.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window()));
    auto *problems = rig.window().findChild<QToolButton *>(QStringLiteral("configProblems"));
    QVERIFY(problems);
    QCOMPARE(problems->isVisible(), !count.isEmpty());
    if (!count.isEmpty()) {
        QCOMPARE(problems->text(), count);
        QVERIFY2(problems->toolTip().contains(finding), qPrintable(problems->toolTip()));
    }
    for (aIC *panel : panelsOf(rig.window())) {
        auto *mark = panel->findChild<QLabel *>(QStringLiteral("ConfigMark"));
        QVERIFY(mark);
        QCOMPARE(mark->isVisible(), panel->moduleName() == marked);
        if (mark->isVisible())
            QVERIFY2(mark->toolTip().contains(finding), qPrintable(mark->toolTip()));
    }
}

QTEST_MAIN(AssemblyTest)
#include "tst_assembly.moc"
