#include "AlarmJournal.h"
#include "AlarmJournalDock.h"
#include "Body.h"
#include "Channel.h"
#include "ChannelState.h"
#include "DisplayLooks.h"
#include "FrameClock.h"
#include "MonitorRig.h"
#include "Session.h"
#include "aIC.h"
#include "aICDisp.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

const QColor normalColour(0, 200, 0);
const QColor alarmColour(220, 0, 0);
const QColor alarmColour2(255, 220, 220);
constexpr int blinkMs = 400;

// Two panels, "Ramp" (id 1) and "Sine" (id 2), on driver d; full scale 10, so that a raw
// value is its display value. "Alarm" blinks and so is an alarm; it reports each blink.
QByteArray twoPanels(const QByteArray &general = QByteArray())
{
    return general
        + "ModuleNames=Ramp, Sine\n"
          "[Ramp]\nid=1\ndriver=d\nch=r\nfull_scale=10\n"
          "[Sine]\nid=2\ndriver=d\nch=s\nfull_scale=10\n"
          "[Levels]\nLevelNames=Normal, Alarm\n"
          "[Normal]\nLevel=1\nRange=0, 8\nColor=0, 200, 0\n"
          "[Alarm]\nLevel=2\nRange=8, 100\nColor=220, 0, 0\nBrink=1\nColor2=255, 220, 220\n"
          "Cycle="
        + QByteArray::number(blinkMs) + "\nEventWCycle=1\nEventOnActivated=1\n";
}

QByteArray valueOf(const char *channel, double value)
{
    return QByteArray("d.") + channel + ">Pelun @GetValue " + QByteArray::number(value) + "\n";
}

// A corner inside the border that a latched alarm draws, and away from grid and readout.
QColor backgroundOf(const QImage &image)
{
    return image.pixelColor(4, image.height() / 2 + 1);
}

QColor borderOf(const QImage &image)
{
    return image.pixelColor(0, image.height() / 2 + 1);
}

class Window
{
public:
    Window(const QByteArray &settings = twoPanels())
        : rig(settings)
    {
        bool ok = false;
        rig.connect(&ok);
        connected = ok;
        rig.window().findChild<FrameClock *>()->setTimeSource([this] { return clockMs; });
        rig.window().show();
        exposed = QTest::qWaitForWindowExposed(&rig.window());
    }

    aIC *panel(int index) { return rig.window().panels().at(index); }
    ChannelState *channel(int index) { return rig.session().channels().at(index)->state(); }
    QImage displayOf(int index) { return panel(index)->findChild<aICDisp *>()->grab().toImage(); }
    QString title() { return rig.window().windowTitle(); }
    QString status()
    {
        return rig.window().findChild<QLabel *>(QStringLiteral("connectionStatus"))->text();
    }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    QLabel *levelName(int index)
    {
        return panel(index)->findChild<QLabel *>(QStringLiteral("LevelName"));
    }

    MonitorRig rig;
    qint64 clockMs = 0;
    bool connected = false;
    bool exposed = false;
};

QString entryTime(const aIC *panel)
{
    return QDateTime::fromMSecsSinceEpoch(panel->channel()->alarm().enteredMs)
        .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// Alarms as the operator meets them: raised, latched, counted and named, acknowledged, and
// the wire unchanged throughout.
class AlarmsTest : public QObject
{
    Q_OBJECT

private slots:
    void latchedUntilAcknowledged();
    void acknowledgedAlarmShowsItsFirstColourSteadily();
    void acknowledgeAllAndMostRecentFirst();
    void acknowledgingSendsNothing();
    void staleNeverLooksLikeAnAlarmPhase();
    void journalRowsAndDock();
};

void AlarmsTest::latchedUntilAcknowledged()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));

    window.rig.exchange(valueOf("r", 9));
    const QString raised = QStringLiteral("Ramp Alarm ") + entryTime(window.panel(0));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    QVERIFY2(window.status().startsWith(raised + QStringLiteral(" \u00b7 connected")),
             qPrintable(window.status()));

    // The value leaves the alarm level: the alarm stays, and the panel says which and when.
    window.rig.exchange(valueOf("r", 5));
    QImage latched = window.displayOf(0);
    QCOMPARE(backgroundOf(latched), normalColour);
    QCOMPARE(borderOf(latched), alarmColour);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    QVERIFY(window.status().startsWith(raised));

    // A click on the level's name acknowledges it: the mark and the count go.
    window.click(window.levelName(0));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    QVERIFY(window.status().startsWith(QStringLiteral("connected")));
    QCOMPARE(borderOf(window.displayOf(0)), normalColour);

    // Entering again raises it again; the panel's menu acknowledges it.
    window.rig.exchange(valueOf("r", 9));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    auto *menu = window.panel(0)->findChild<QMenu *>();
    QVERIFY(!menu);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              window.panel(0)->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(window.panel(0), &request);
    menu = window.panel(0)->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *acknowledge = menu->actions().first();
    QCOMPARE(acknowledge->text(), QStringLiteral("Acknowledge"));
    QVERIFY(acknowledge->isEnabled());
    acknowledge->trigger();
    menu->close();
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
}

void AlarmsTest::acknowledgedAlarmShowsItsFirstColourSteadily()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    window.rig.exchange(valueOf("r", 9));
    QCOMPARE(backgroundOf(window.displayOf(0)), alarmColour);
    window.clockMs = blinkMs;
    QCOMPARE(backgroundOf(window.displayOf(0)), alarmColour2);

    // Space acknowledges the panel that has the focus.
    window.panel(0)->setFocus();
    QTest::keyClick(window.panel(0), Qt::Key_Space);
    QVERIFY(!window.panel(0)->channel()->alarm().unacknowledged);
    for (const qint64 at : { 0, blinkMs, 3 * blinkMs }) {
        window.clockMs = at;
        QCOMPARE(backgroundOf(window.displayOf(0)), alarmColour);
    }

    // Once the value has left and entered again, the level blinks again.
    window.rig.exchange(valueOf("r", 5));
    window.rig.exchange(valueOf("r", 9));
    window.clockMs = blinkMs;
    QCOMPARE(backgroundOf(window.displayOf(0)), alarmColour2);
}

void AlarmsTest::acknowledgeAllAndMostRecentFirst()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    window.rig.exchange(valueOf("r", 9));
    QTest::qWait(1100); // a second apart, so that the times tell the order
    window.rig.exchange(valueOf("s", 9.5));
    window.rig.exchange(valueOf("r", 1));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 2 unacknowledged"));
    const QString named = QStringLiteral("Sine Alarm %1, Ramp Alarm %2")
                              .arg(entryTime(window.panel(1)), entryTime(window.panel(0)));
    QVERIFY2(window.status().startsWith(named), qPrintable(window.status()));

    auto *all = window.rig.window().findChild<QAction *>(QStringLiteral("actionAcknowledgeAll"));
    QVERIFY(all);
    QCOMPARE(all->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    window.rig.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.rig.window()));
    QTest::keyClick(&window.rig.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    QVERIFY(!window.panel(0)->channel()->alarm().unacknowledged);
    QVERIFY(!window.panel(1)->channel()->alarm().unacknowledged);
}

// The alerts of each blink go on as before through an acknowledgement, which sends nothing.
void AlarmsTest::acknowledgingSendsNothing()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    QCOMPARE(window.rig.exchange(valueOf("r", 9)), Lines { "Pelun>System _LevelAlert 1 2 9\n" });
    QCOMPARE(window.rig.peer.takeLine(), QByteArray("Pelun>System _LevelAlert 1 2 9\n"));
    window.channel(0)->acknowledge(0);
    Lines after;
    for (int tick = 0; tick < 3; ++tick)
        after << window.rig.peer.takeLine();
    const QByteArray tick("Pelun>System _LevelAlert 1 2 9\n");
    QCOMPARE(after, (Lines { tick, tick, tick }));
}

// A stale panel is hatched in grey, whatever level it was in, so that it never passes for the
// pale phase of a blink.
void AlarmsTest::staleNeverLooksLikeAnAlarmPhase()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    window.rig.exchange(valueOf("r", 9));
    window.clockMs = blinkMs;
    const QImage paler = window.displayOf(0);
    QCOMPARE(backgroundOf(paler), alarmColour2);
    window.channel(0)->setStaleReason(QStringLiteral("disconnected"));
    const QImage stale = window.displayOf(0);

    int hatched = 0;
    for (int y = 0; y < stale.height(); ++y) {
        for (int x = 0; x < stale.width(); ++x)
            hatched += stale.pixelColor(x, y) == staleHatchColour;
    }
    QVERIFY2(hatched > stale.width() * stale.height() / 20, qPrintable(QString::number(hatched)));
    QCOMPARE(paler.pixelColor(0, 0) == staleHatchColour, false);
}

// Each entry, exit and acknowledgement is a row of the journal, newest on top; F9 shows it.
void AlarmsTest::journalRowsAndDock()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    window.rig.exchange(valueOf("r", 9));
    window.rig.exchange(valueOf("r", 3.5));
    window.click(window.levelName(0));
    window.rig.exchange(valueOf("s", 12));

    const AlarmJournal *journal = window.rig.session().journal();
    QCOMPARE(journal->rowCount(), 4);
    const QList<QStringList> expected {
        { "Sine", "d.s", "entered", "2", "Alarm", "12" },
        { "Ramp", "d.r", "acknowledged", "2", "Alarm", "3.5" },
        { "Ramp", "d.r", "left", "2", "Alarm", "3.5" },
        { "Ramp", "d.r", "entered", "2", "Alarm", "9" },
    };
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(journal->eventAt(row).csvFields().mid(1), expected.at(row));

    auto *dock = window.rig.window().findChild<AlarmJournalDock *>();
    QVERIFY(dock);
    QVERIFY(!dock->isVisible());
    window.rig.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.rig.window()));
    QTest::keyClick(&window.rig.window(), Qt::Key_F9);
    QVERIFY(dock->isVisible());
    QCOMPARE(dock->windowTitle(), QStringLiteral("Alarm journal"));
    QTest::keyClick(&window.rig.window(), Qt::Key_F9);
    QVERIFY(!dock->isVisible());
}

QTEST_MAIN(AlarmsTest)
#include "tst_alarms.moc"
