/*
 * Runs panels against a scripted peer and compares the lines they write back. Most tests give
 * MonitorRig a settings text, call connect(), which returns the lines of the device set-up, and
 * then use exchange() to send lines and collect the answers. The other tests build aIC panels by
 * hand, to look at their form, their wiring to a client, or their view of a channel that already
 * runs. Each test makes its own rig or panel, so no alert or level carries over from one to the
 * next.
 */
#include "MonitorRig.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "client/Kovra.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/ChannelDriver.h"
#include "display/aICDisp.h"
#include "panel/aIC.h"

#include <QGridLayout>
#include <QLabel>
#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

// One parent module on driver Counter1, channel 0, id M1.
QByteArray parentModule(const QByteArray &typeLine, int monitorCycle)
{
    // typeLine has to bring its own line feed, or be empty to leave the key out. The cycle stands
    // above the first section, outside the module's own keys. There are no levels, so a value
    // leads to no alert line in the tests that use this.
    return "ModuleNames=Mon1\nMonitorCycle=" + QByteArray::number(monitorCycle) + "\n[Mon1]\n"
        + typeLine + "id=M1\ndriver=Counter1\nch=0\nparent=1\n";
}

// A level that holds every value and reports on entry: the first value a panel takes raises
// one level alert with the panel's id, which shows which panel took it.
const QByteArray anyValueLevel
    = "[Levels]\nLevelNames=Any\n[Any]\nLevel=1\nRange=-1000, 1000\nEventOnActivated=1\n";

} // namespace

// The lines read "sender>receiver message". In "Counter1.0>Pelun.M1 @GetValue 12", channel 0 of
// driver Counter1 answers panel M1 with the value 12. Messages with a leading @ are answers, those
// with a leading underscore are events, and a receiver without an id is the monitor as a whole.
class PanelTest : public QObject
{
    Q_OBJECT

private slots:
    void freshPanelForm();
    void deviceSetUpAndRestart_data();
    void deviceSetUpAndRestart();
    void nonParentOnlyAsksForItsValue();
    void senderFilters_data();
    void senderFilters();
    void twoPanelsOnOneDriver();
    void linesReachThePanelsTheyName();
    void skipResetReading_data();
    void skipResetReading();
    void alertSequence();
    void emitAlertLevelAcrossPanels();
    void blinkTicksRepeatTheStoredAlert();
    void setKovraTwiceAndNull();
    void alertWithoutClientIsDropped();
    void viewOfARunningChannel();
};

// Pins the form down by object names, sizes and margins. The panel is not shown, so the size
// checked is the one it has from its construction.
void PanelTest::freshPanelForm()
{
    aIC panel;
    QCOMPARE(panel.objectName(), QStringLiteral("aIC"));
    QCOMPARE(panel.size(), QSize(304, 169));
    QCOMPARE(panel.windowTitle(), QStringLiteral("a Pelun"));
    auto *label = panel.findChild<QLabel *>(QStringLiteral("ModuleName"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("a Pelun"));
    // Maximum keeps the label from growing past its size hint, so additional height goes to the
    // display below it.
    QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);

    auto *outer = panel.findChild<QGridLayout *>(QStringLiteral("gridLayout_2"));
    QVERIFY(outer);
    QCOMPARE(panel.layout(), outer);
    QCOMPARE(outer->horizontalSpacing(), 1);
    QCOMPARE(outer->verticalSpacing(), 0);
    QCOMPARE(outer->contentsMargins(), QMargins(1, 1, 1, 1));

    const auto frameOf
        = [&panel](const char *name) { return panel.findChild<QFrame *>(QLatin1String(name)); };
    // findChild gives null for an unknown name. Checking all three frames here is what lets the
    // lines below use them without another check.
    for (QFrame *frame : { frameOf("frame"), frameOf("frame_2"), frameOf("disp") }) {
        QVERIFY(frame);
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
    }
    QVERIFY(qobject_cast<aICDisp *>(frameOf("disp")));
    QCOMPARE(frameOf("disp")->parent(), frameOf("frame_2"));

    auto *inner = frameOf("frame")->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QCOMPARE(inner->spacing(), 2);
    QCOMPARE(inner->contentsMargins(), QMargins(2, 2, 2, 2));
    // The nesting is frame, then the label above frame_2, then the display inside frame_2.
    QCOMPARE(inner->itemAtPosition(0, 0)->widget(), label);
    QCOMPARE(inner->itemAtPosition(1, 0)->widget(), frameOf("frame_2"));
    auto *around = frameOf("frame_2")->findChild<QGridLayout *>(QStringLiteral("gridLayout_3"));
    QCOMPARE(around->spacing(), 1);
    QCOMPARE(around->contentsMargins(), QMargins(1, 1, 1, 1));
    QCOMPARE(around->itemAtPosition(0, 0)->widget(), frameOf("disp"));
}

// Each row pairs a settings text with the lines sent on connecting and the lines sent after a
// value. The first three set-up lines are the same for every parent; the type decides what follows
// them.
void PanelTest::deviceSetUpAndRestart_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<Lines>("setUp");
    QTest::addColumn<Lines>("restart");

    const Lines common { "Pelun.M1>System flgon Counter1\n", "Pelun.M1>Counter1 IsBusy\n",
                         "Pelun.M1>Counter1 Reset\n" };
    // The preset is the cycle in milliseconds times 1000: 500 gives 500000. From a million on, the
    // rows expect an exponent, so 1500 gives 1.5e+06.
    const auto ct08 = [&](const QByteArray &preset) {
        return common
            + Lines { "Pelun.M1>Counter1 CounterReset\n",
                      "Pelun.M1>Counter1 SetTimerPreset " + preset + "\n" };
    };
    const Lines ct08Restart { "Pelun.M1>Counter1 CounterReset\n",
                              "Pelun.M1>Counter1 CountStart\n" };
    QTest::newRow("CT08 500 ms") << parentModule("type=CT08\n", 500) << ct08("500000")
                                 << ct08Restart;
    QTest::newRow("CT08 1000 ms") << parentModule("type=CT08\n", 1000) << ct08("1e+06")
                                  << ct08Restart;
    QTest::newRow("CT08 1500 ms") << parentModule("type=CT08\n", 1500) << ct08("1.5e+06")
                                  << ct08Restart;

    // This type starts counting with Run where CT08 uses CountStart; the reset before it is the
    // same.
    const Lines restart974 { "Pelun.M1>Counter1 CounterReset\n", "Pelun.M1>Counter1 Run\n" };
    // A preset "m,n" stands for m times 10 to the power n-1 seconds, with m a rounded whole
    // number. 15000 ms is 1.5 tens of seconds and becomes "2,2", that is 20 s. 99000 ms is 9.9
    // tens and becomes "10,2"; the 10 is not carried over into "1,3".
    const QList<QPair<int, QByteArray>> countPresets { { 1000, "1,1" },
                                                       { 5000, "5,1" },
                                                       { 10000, "1,2" },
                                                       { 15000, "2,2" },
                                                       { 60000, "6,2" },
                                                       { 99000, "10,2" },
                                                       { 100000, "1,3" },
                                                       { 150000, "2,3" },
                                                       // Cycles under a second count as one second.
                                                       { 500, "1,1" },
                                                       { 0, "1,1" },
                                                       { -2000, "1,1" } };
    for (const auto &[cycle, preset] : countPresets) {
        // The cycle goes into the row name, which keeps the names distinct and shows which cycle
        // failed.
        QTest::addRow("974 %d ms", cycle) << parentModule("type=974\n", cycle)
                                          << common
                + Lines { "Pelun.M1>Counter1 SetMode 0\n",
                          "Pelun.M1>Counter1 SetCountPreset " + preset + "\n" }
                                          << restart974;
    }

    // The type is compared with its case: "ct08" is handled like an unknown type or none. Such a
    // device is still reset after a value but gets no preset and no start command.
    const Lines otherRestart { "Pelun.M1>Counter1 CounterReset\n" };
    QTest::newRow("type in other case")
        << parentModule("type=ct08\n", 1000) << common << otherRestart;
    QTest::newRow("other type") << parentModule("type=975\n", 1000) << common << otherRestart;
    QTest::newRow("no type key") << parentModule(QByteArray(), 1000) << common << otherRestart;
}

// The value answer comes unasked: it is handled like any other, and restarts the count.
void PanelTest::deviceSetUpAndRestart()
{
    QFETCH(QByteArray, settings);
    MonitorRig rig(settings);
    bool ok = false;
    QTEST(rig.connect(&ok), "setUp");
    QVERIFY(ok);
    // The sender has to be the full channel address, driver Counter1 and channel 0; an answer from
    // the driver alone would be ignored.
    QTEST(rig.exchange("Counter1.0>Pelun.M1 @GetValue 12\n"), "restart");
}

// Goes through the cycle of a panel that is not a parent. It sends nothing on connecting, asks for
// its value when the driver reports that it is no longer busy, and leaves the counter alone after
// the value, although its type is CT08.
void PanelTest::nonParentOnlyAsksForItsValue()
{
    MonitorRig rig("ModuleNames=Mon2\n[Mon2]\ntype=CT08\nid=M2\ndriver=Counter1\nch=1\n");
    bool ok = false;
    QCOMPARE(rig.connect(&ok), Lines());
    QVERIFY(ok);
    // The event to all and the answer to this panel, sent further down, have the same effect.
    QCOMPARE(rig.exchange("Counter1>Pelun _ChangedIsBusy 0\n"),
             Lines { "Pelun.M2>Counter1.1 GetValue\n" });
    QCOMPARE(rig.exchange("Counter1.1>Pelun.M2 @GetValue 12\n"), Lines());
    QCOMPARE(rig.exchange("Counter1>Pelun.M2 @IsBusy 0\n"),
             Lines { "Pelun.M2>Counter1.1 GetValue\n" });
}

// A busy report counts when it comes from exactly the driver's address, a value when it comes from
// exactly the channel's address. For the panel under test these are Counter1 and Counter1.1. An
// empty list means that the line was ignored or called for no answer.
void PanelTest::senderFilters_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<Lines>("written");
    const Lines getValue { "Pelun.M2>Counter1.1 GetValue\n" };
    QTest::newRow("busy answer 0") << QByteArray("Counter1>Pelun.M2 @IsBusy 0\n") << getValue;
    QTest::newRow("busy event 1") << QByteArray("Counter1>Pelun _ChangedIsBusy 1\n") << Lines();
    QTest::newRow("busy answer 1") << QByteArray("Counter1>Pelun.M2 @IsBusy 1\n") << Lines();
    // A missing parameter, like one that is no number, counts as 0. The driver is then taken as
    // idle, and the panel asks for its value.
    QTest::newRow("busy without parameter")
        << QByteArray("Counter1>Pelun _ChangedIsBusy\n") << getValue;
    QTest::newRow("busy as text") << QByteArray("Counter1>Pelun _ChangedIsBusy yes\n") << getValue;
    QTest::newRow("busy from the channel address")
        << QByteArray("Counter1.1>Pelun.M2 @IsBusy 0\n") << Lines();
    QTest::newRow("busy from another driver")
        << QByteArray("Counter2>Pelun @IsBusy 0\n") << Lines();
    // With a full scale of 1000 the raw 5 becomes 5 / 1000 * 10 = 0.05 on the display scale, where
    // full scale reads 10.
    QTest::newRow("value from the channel") << QByteArray("Counter1.1>Pelun.M2 @GetValue 5\n")
                                            << Lines { "Pelun>System _LevelAlert M2 1 0.05\n" };
    // Unlike a busy report, a value that cannot be read is dropped and not taken as 0. A 0 would
    // lie in the level and raise an alert.
    QTest::newRow("value that is no number is no value")
        << QByteArray("Counter1.1>Pelun.M2 @GetValue five\n") << Lines();
    QTest::newRow("value from the driver")
        << QByteArray("Counter1>Pelun.M2 @GetValue 5\n") << Lines();
    QTest::newRow("value from another channel")
        << QByteArray("Counter1.0>Pelun.M2 @GetValue 5\n") << Lines();
    // The right sender is not enough: a value is taken from the @GetValue answer, not from this
    // event.
    QTest::newRow("value event") << QByteArray("Counter1.1>Pelun _ChangedValue 5\n") << Lines();
    // Senders that match the address but for their first character, or end with it.
    QTest::newRow("busy from a driver that differs first")
        << QByteArray("counter1>Pelun @IsBusy 0\n") << Lines();
    QTest::newRow("value from a channel that differs first")
        << QByteArray("Dounter1.1>Pelun.M2 @GetValue 5\n") << Lines();
    QTest::newRow("value from a longer address with the same end")
        << QByteArray("XCounter1.1>Pelun.M2 @GetValue 5\n") << Lines();
}

void PanelTest::senderFilters()
{
    QFETCH(QByteArray, received);
    // The level from anyValueLevel makes a value visible: without it, a value taken and a value
    // ignored would both give no line. The panel is not a parent, so no restart lines mix with the
    // answers.
    MonitorRig rig("ModuleNames=Mon2\n[Mon2]\ntype=CT08\nid=M2\ndriver=Counter1\nch=1\n"
                   "full_scale=1000\n"
                   + anyValueLevel);
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QTEST(rig.exchange(received), "written");
}

// Two panels share a driver, and only the first is its parent. It alone sets the device up and
// restarts it, so a value for the other does not disturb the count.
void PanelTest::twoPanelsOnOneDriver()
{
    MonitorRig rig("ModuleNames=Mon1, Mon2\n"
                   "[Mon1]\ntype=CT08\nid=M1\ndriver=Counter1\nch=0\nparent=1\nfull_scale=1000\n"
                   "[Mon2]\ntype=CT08\nid=M2\ndriver=Counter1\nch=1\nfull_scale=1000\n"
                   + anyValueLevel);
    bool ok = false;
    // Five lines are the set-up of one CT08 parent: three common ones, the reset of the counter
    // and the timer preset. A second set-up would make it ten.
    QCOMPARE(rig.connect(&ok).size(), 5);
    QVERIFY(ok);
    // One event reaches both panels, and each asks its own channel, in the order of ModuleNames.
    QCOMPARE(rig.exchange("Counter1>Pelun _ChangedIsBusy 0\n"),
             (Lines { "Pelun.M1>Counter1.0 GetValue\n", "Pelun.M2>Counter1.1 GetValue\n" }));
    QCOMPARE(rig.exchange("Counter1.1>Pelun.M2 @GetValue 70\n"),
             Lines { "Pelun>System _LevelAlert M2 1 0.7\n" });
    // The alert is written before the restart of the counter. 30 of 1000 reads 0.3.
    QCOMPARE(rig.exchange("Counter1.0>Pelun.M1 @GetValue 30\n"),
             (Lines { "Pelun>System _LevelAlert M1 1 0.3\n", "Pelun.M1>Counter1 CounterReset\n",
                      "Pelun.M1>Counter1 CountStart\n" }));
}

// Each line goes to the panels whose driver (busy reports) or channel (values) sent it, in
// module order; a driver named like another panel's channel is a different address.
void PanelTest::linesReachThePanelsTheyName()
{
    // Panel A listens to the channel d1.x, which is also the driver name of panel D, whose own
    // channel is d1.x.w. With a full scale of 10 the raw values and the display values are the
    // same.
    MonitorRig rig("ModuleNames=A, B, C, D\n"
                   "[A]\nid=A\ndriver=d1\nch=x\nfull_scale=10\n"
                   "[B]\nid=B\ndriver=d2\nch=y\nfull_scale=10\n"
                   "[C]\nid=C\ndriver=d1\nch=z\nfull_scale=10\n"
                   "[D]\nid=D\ndriver=d1.x\nch=w\nfull_scale=10\n"
                   + anyValueLevel);
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // Reaches A and C but not D: the driver address has to match as a whole, and d1.x merely
    // begins with d1.
    QCOMPARE(rig.exchange("d1>Pelun _ChangedIsBusy 0\n"),
             (Lines { "Pelun.A>d1.x GetValue\n", "Pelun.C>d1.z GetValue\n" }));
    // As the sender of a busy report, d1.x is D's driver. A does not react, although d1.x is its
    // channel; two checks further on, the same sender brings a value, and then it is A that takes
    // it.
    QCOMPARE(rig.exchange("d1.x>Pelun @IsBusy 0\n"), Lines { "Pelun.D>d1.x.w GetValue\n" });
    QCOMPARE(rig.exchange("d2>Pelun @IsBusy 1\n"), Lines());
    QCOMPARE(rig.exchange("d1.x>Pelun.A @GetValue 5\n"),
             Lines { "Pelun>System _LevelAlert A 1 5\n" });
    QCOMPARE(rig.exchange("d1.x.w>Pelun.D @GetValue 6\n"),
             Lines { "Pelun>System _LevelAlert D 1 6\n" });
    // A request goes to every panel. B and C have taken no value, so they report level 0 and value
    // 0.
    QCOMPARE(rig.exchange("x>Pelun EmitAlertLevel\n"),
             (Lines { "Pelun>System _LevelAlert A 1 5\n", "Pelun>System _LevelAlert B 0 0\n",
                      "Pelun>System _LevelAlert C 0 0\n", "Pelun>System _LevelAlert D 1 6\n" }));
}

void PanelTest::skipResetReading_data()
{
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<Lines>("firstValues");
    const Lines restart { "Pelun.P>d CounterReset\n", "Pelun.P>d CountStart\n" };
    // In the order of the panels P, C and O. The raw values 1, 2 and 3 differ, so each alert shows
    // which reading raised it.
    const Lines alerts { "Pelun>System _LevelAlert P 1 1\n", "Pelun>System _LevelAlert C 1 2\n",
                         "Pelun>System _LevelAlert O 1 3\n" };
    QTest::newRow("off: every value is taken")
        << QByteArray()
        << Lines { alerts.at(0), restart.at(0), restart.at(1), alerts.at(1), alerts.at(2) };
    // The parent's device was reset during the set-up: its channels' first readings are not
    // taken, and the count starts again all the same. A driver no panel sets up is not reset.
    QTest::newRow("on: the reset counter's first reading is not")
        << QByteArray("Skip Reset Reading=1\n")
        << Lines { restart.at(0), restart.at(1), alerts.at(2) };
}

// P is the parent on driver d, C shares that driver, and O sits on driver e, which has no parent.
// The last check tells the two rows apart by C's second reading, 4. With the option off, C is
// already in the level and stays silent; with it on, 4 is the first reading taken and raises the
// alert.
void PanelTest::skipResetReading()
{
    QFETCH(QByteArray, general);
    QFETCH(Lines, firstValues);
    // The general key has to come before the first section to count as a general setting.
    MonitorRig rig(general
                   + "ModuleNames=P, C, O\n"
                     "[P]\ntype=CT08\nid=P\ndriver=d\nch=a\nparent=1\nfull_scale=10\n"
                     "[C]\nid=C\ndriver=d\nch=b\nfull_scale=10\n"
                     "[O]\nid=O\ndriver=e\nch=c\nfull_scale=10\n"
                   + anyValueLevel);
    bool ok = false;
    QCOMPARE(rig.connect(&ok).size(), 5);
    QVERIFY(ok);
    const QByteArray values = "d.a>Pelun.P @GetValue 1\nd.b>Pelun.C @GetValue 2\n"
                              "e.c>Pelun.O @GetValue 3\n";
    // All three values go out in one exchange, so the result also shows the order in which alerts
    // and restart lines are written.
    QCOMPARE(rig.exchange(values), firstValues);
    // From the second reading on, every value is taken.
    QCOMPARE(rig.exchange("d.b>Pelun.C @GetValue 4\n").size(), general.isEmpty() ? 0 : 1);
}

// Three levels lie side by side on the display scale, and the lowest, Ok, raises no event. The
// full scale of 1000 makes the raw 700 a 7.
void PanelTest::alertSequence()
{
    MonitorRig rig("ModuleNames=Mon\n[Mon]\ntype=CT08\nid=3\ndriver=d\nch=c\nfull_scale=1000\n"
                   "[Levels]\nLevelNames=Ok, Warn, Alarm\n"
                   "[Ok]\nLevel=3\nRange=0, 6\n"
                   "[Warn]\nLevel=1\nRange=6, 8\nEventOnActivated=1\n"
                   "[Alarm]\nLevel=2\nRange=8, 10\nEventOnActivated=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // A new alert is compared with the level alerted last, not with the level held before. 900
    // alerts level 2 and 500 falls back to Ok without an event, so the next 900 is silent: the
    // last alert was for level 2 already. 700 then alerts level 1 again. 1200 reads 12, lies in no
    // level and changes nothing.
    const QList<QPair<QByteArray, Lines>> steps {
        { "500", {} },
        { "700", { "Pelun>System _LevelAlert 3 1 7\n" } },
        { "750", {} },
        { "900", { "Pelun>System _LevelAlert 3 2 9\n" } },
        { "500", {} },
        { "900", {} },
        { "700", { "Pelun>System _LevelAlert 3 1 7\n" } },
        { "1200", {} },
    };
    for (const auto &[raw, alerts] : steps)
        QCOMPARE(rig.exchange("d.c>Pelun.3 @GetValue " + raw + "\n"), alerts);
    // The last alert is what a request reports, not the latest value.
    QCOMPARE(rig.exchange("x>Pelun EmitAlertLevel\n"),
             Lines { "Pelun>System _LevelAlert 3 1 7\n" });
}

void PanelTest::emitAlertLevelAcrossPanels()
{
    // B has no id, and the level numbers include 0 and a negative one. A's full scale of 10 leaves
    // its values as they were sent.
    MonitorRig rig("ModuleNames=A, B, C\n[A]\nid=1\ndriver=d\nch=a\nfull_scale=10\n"
                   "[B]\ndriver=d\nch=b\n[C]\nid=3\ndriver=d\nch=c\n"
                   "[Levels]\nLevelNames=Zero, Warn\n"
                   "[Zero]\nLevel=0\nRange=-1, 1\nEventOnActivated=1\n"
                   "[Warn]\nLevel=-4\nRange=1, 100\nEventOnActivated=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // Before any alert: level 0 and value 0, in module order; the empty id leaves two blanks.
    const Lines before { "Pelun>System _LevelAlert 1 0 0\n", "Pelun>System _LevelAlert  0 0\n",
                         "Pelun>System _LevelAlert 3 0 0\n" };
    QCOMPARE(rig.exchange("x>Pelun EmitAlertLevel\n"), before);
    // Where the request came from, and what it carries, makes no difference.
    QCOMPARE(rig.exchange("y.z>Pelun.9 EmitAlertLevel 1 2\n"), before);

    // A level numbered 0 raises nothing while the panel's level is still 0 ...
    QCOMPARE(rig.exchange("d.a>Pelun.1 @GetValue 0.5\n"), Lines());
    // ... but does once another level has raised one.
    QCOMPARE(rig.exchange("d.a>Pelun.1 @GetValue 25\n"),
             Lines { "Pelun>System _LevelAlert 1 -4 25\n" });
    // The same 0.5 that raised nothing before raises an alert now, because the level alerted last
    // is -4 and no longer 0.
    QCOMPARE(rig.exchange("d.a>Pelun.1 @GetValue 0.5\n"),
             Lines { "Pelun>System _LevelAlert 1 0 0.5\n" });
    // Values in alerts are written with six significant digits, so 12.3456789 becomes 12.3457.
    QCOMPARE(rig.exchange("d.a>Pelun.1 @GetValue 12.3456789\n"),
             Lines { "Pelun>System _LevelAlert 1 -4 12.3457\n" });
}

void PanelTest::blinkTicksRepeatTheStoredAlert()
{
    // "Blink" is entered without an alert of its own: its ticks report the stored level.
    MonitorRig rig("ModuleNames=Mon\n[Mon]\nid=3\ndriver=d\nch=c\nfull_scale=1000\n"
                   "[Levels]\nLevelNames=Warn, Blink\n"
                   "[Warn]\nLevel=1\nRange=6, 8\nEventOnActivated=1\n"
                   "[Blink]\nLevel=5\nRange=8, 10\nBrink=1\nCycle=40\nEventWCycle=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(rig.exchange("d.c>Pelun.3 @GetValue 700\n"),
             Lines { "Pelun>System _LevelAlert 3 1 7\n" });
    // 9 lies in Blink, which has no EventOnActivated. Entering it writes nothing and leaves level
    // 1 with value 7 as the stored alert.
    QCOMPARE(rig.exchange("d.c>Pelun.3 @GetValue 900\n"), Lines());
    // 120 ms are three cycles of 40 ms. Moving the rig's clock spares the test the real wait and
    // makes the number of ticks exact.
    rig.clock.advance(3 * 40);
    const QByteArray tick = "Pelun>System _LevelAlert 3 1 7\n";
    // Sends nothing and only collects what the ticks have written.
    QCOMPARE(rig.exchange(QByteArray()), (Lines { tick, tick, tick }));
}

void PanelTest::setKovraTwiceAndNull()
{
    PeerSession server;
    QTemporaryDir dir;
    // The file is named like the path given to SetUp below, with ".key" added.
    QFile keyFile(dir.filePath(QStringLiteral("Pelun.key")));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write("k0 k1\n");
    // Closing writes the buffered text to disk, so the client finds the key when it connects.
    keyFile.close();

    // Declared before the panels, so it is destroyed after them and their pointer to it stays
    // valid for as long as they live.
    Kovra kovra;
    kovra.SetUp(QStringLiteral("127.0.0.1"), server.peer.portText(), QStringLiteral("Pelun"),
                dir.filePath(QStringLiteral("Pelun")));
    ModuleConfig module;
    module.name = QStringLiteral("Mon");
    module.type = QStringLiteral("CT08");
    module.id = QStringLiteral("7");
    module.driver = QStringLiteral("d");
    module.ch = QStringLiteral("c");
    module.isParent = true;
    module.fullScale = 1000.0;
    module.monitorCycle = 1000;

    // Wiring the same client a second time adds a second connection for the alert requests but
    // none for the ready signal. The counts further down tell the two apart.
    aIC twice;
    twice.configure(module);
    twice.setKovra(&kovra);
    twice.setKovra(&kovra);
    // A null client is accepted and leaves the panel unconnected. Its id is 8, and no expected
    // line below carries that id.
    aIC deaf;
    module.id = QStringLiteral("8");
    deaf.configure(module);
    deaf.setKovra(nullptr);

    // The panels are wired before this call, so they are there to hear the ready signal that sends
    // the set-up.
    kovra.ConnectToKovra();
    QVERIFY(server.handshake("Pelun k1\n"));
    bool ok = false;
    // One connection for the ready signal: the set-up is sent once.
    QCOMPARE(server.exchange(QByteArray(), &ok).size(), 5);
    QVERIFY(ok);
    // Busy reports and values reach panels through the window's router, not through the
    // client's signals: a panel wired to the client alone hears none of them.
    QCOMPARE(server.exchange("d>Pelun _ChangedIsBusy 0\n"), Lines());
    // Two connections for the alert requests: each one is answered twice.
    QCOMPARE(server.exchange("x>Pelun EmitAlertLevel\n"),
             (Lines { "Pelun>System _LevelAlert 7 0 0\n", "Pelun>System _LevelAlert 7 0 0\n" }));
}

void PanelTest::alertWithoutClientIsDropped()
{
    // The panel is given a pointer to the table, so the table is declared first and outlives it.
    AlertLevelTable table;
    AlertLevel level;
    level.Level = 2;
    level.RangeLow = -1.0;
    level.RangeHigh = 1.0;
    level.Brink = true;
    level.Cycle = 10;
    // Each blink cycle of 10 ms calls for an alert, while the panel has no client to send it
    // through. The test is that the ticks go on regardless.
    level.EventWCycle = true;
    level.Color = Qt::red;
    level.Color2 = Qt::yellow;
    table.levels.append(level);

    aIC panel;
    panel.setLevelTable(&table);
    panel.show();
    // A channel without a value looks no level up; one value in the level starts the blink.
    auto *channel = panel.findChild<ChannelState *>();
    QVERIFY(channel);
    channel->pushValue(QStringLiteral("0"), 0.0, 0);
    QSignalSpy ticks(channel, SIGNAL(alert()));
    // The ticks come from real time here, not from a rig's clock. Three of them need about 30 ms;
    // the 5 s are just the limit for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);
}

// A panel made over a channel that has run already shows what the channel holds: its name,
// its level, its findings; and its slots reach that channel's driver.
void PanelTest::viewOfARunningChannel()
{
    AlertLevelTable table;
    AlertLevel level;
    level.Name = QStringLiteral("Within");
    level.Level = 4;
    level.RangeLow = -1.0;
    level.RangeHigh = 1.0;
    level.EventOnActivated = true;
    table.levels.append(level);
    ModuleConfig module;
    module.name = QStringLiteral("Mon");
    module.id = QStringLiteral("7");
    module.driver = QStringLiteral("d");
    module.ch = QStringLiteral("c");
    module.fullScale = 10.0;

    // Channel, driver and panel each refer to the one made before, so they are declared in this
    // order and destroyed in reverse.
    Channel channel;
    ChannelDriver driver(&channel);
    driver.configure(module);
    driver.setLevelTable(&table);
    channel.setConfigFindings({ QStringLiteral("full_scale: something") });
    // The value and the findings are in place before the panel exists. What it shows at first
    // therefore has to be read from the channel, since no change signal can have reached it.
    channel.state()->pushValue(QStringLiteral("0"), 0.0, 0);

    aIC panel(&driver);
    QCOMPARE(panel.channel(), channel.state());
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("ModuleName"))->text(),
             QStringLiteral("Mon"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("LevelName"))->text(),
             QStringLiteral("Within"));
    auto *mark = panel.findChild<QWidget *>(QStringLiteral("ConfigMark"));
    QVERIFY(mark);
    // isHidden() tells whether the mark itself was hidden. isVisible() would be false in any case,
    // because the panel around it is not shown.
    QVERIFY(!mark->isHidden());
    QCOMPARE(mark->toolTip(), QStringLiteral("full_scale: something"));
    // Clearing the findings while the panel exists checks that it follows later changes too.
    channel.setConfigFindings({});
    QVERIFY(mark->isHidden());
    // The slot hands the raw value to the driver, which looks its level up and keeps the alert.
    QVERIFY(QMetaObject::invokeMethod(&panel, "checkAlert", Q_ARG(double, 0.5)));
    // The raw 0.5 at a full scale of 10 stays 0.5 and lies between -1 and 1, so level 4 is stored
    // with that value. The slot runs directly within invokeMethod, as both sides live in the same
    // thread, and the result can be read at once.
    QCOMPARE(channel.state()->levelAlert().level, 4);
    QCOMPARE(channel.state()->levelAlert().value, 0.5);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
