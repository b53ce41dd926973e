#include "MonitorRig.h"
#include "alarm/AlarmJournalDock.h"
#include "app/Body.h"
#include "channel/Channel.h"
#include "channel/ChannelAlarmHistory.h"
#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "display/DisplayLooks.h"
#include "display/FrameClock.h"
#include "display/aICDisp.h"
#include "history/AlarmHistory.h"
#include "journal/AlarmJournal.h"
#include "panel/PanelStatus.h"
#include "panel/aIC.h"
#include "session/AlarmBoard.h"
#include "session/OperatorIdentity.h"
#include "session/Session.h"
#include "trend/AlarmMarkItem.h"
#include "trend/TrendReadout.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSysInfo>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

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

// A point inside the border that a latched alarm draws and the focus frame, and away from
// grid and readout.
QColor backgroundOf(const QImage &image)
{
    return image.pixelColor(latchedBorderWidth(image.size()) + focusFrameWidth() + 1,
                            image.height() / 2 + 1);
}

// The same, clear of the plate of the latched alarm's note in the bottom left corner; and the
// plate is there.
QColor backgroundBesideNote(const QImage &image, const ChannelState::Alarm &alarm)
{
    const QRect plate = latchedNoteLayout(image.size(), alarm.label()).plate;
    if (plate.isEmpty() || image.pixelColor(plate.topLeft()) != alarm.latchedLevel()->Color)
        return QColor();
    const int y = image.height() / 2 + 1;
    if (y < plate.top())
        return backgroundOf(image);
    return image.pixelColor(plate.right() + 2, y);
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
    QLabel *alarmList() { return rig.window().findChild<QLabel *>(QStringLiteral("alarmList")); }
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
    return QDateTime::fromMSecsSinceEpoch(panel->channel()->alarm().enteredMs())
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
    void trendMarksTheAlarm();
    void shelvedAndOutOfServiceMarks();
    void chatteringInTheTooltip();
    void alarmMarksLayNothingOut();
};

void AlarmsTest::latchedUntilAcknowledged()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));

    window.rig.exchange(valueOf("r", 9));
    const QString raised = QStringLiteral("Ramp Alarm ") + entryTime(window.panel(0));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    QVERIFY2(window.status().startsWith(QStringLiteral("connected, logged in \u00b7 ")),
             qPrintable(window.status()));
    QVERIFY(window.alarmList()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(window.alarmList()->text(), raised, 2000);

    // The value leaves the alarm level: the alarm stays, and the panel says which and when.
    window.rig.exchange(valueOf("r", 5));
    QImage latched = window.displayOf(0);
    QCOMPARE(backgroundBesideNote(latched, window.panel(0)->channel()->alarm()), normalColour);
    QCOMPARE(borderOf(latched), alarmColour);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    QTRY_COMPARE_WITH_TIMEOUT(window.alarmList()->text(), raised, 2000);

    // A click on the level's name acknowledges it: the mark and the count go.
    window.click(window.levelName(0));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    QVERIFY(window.status().startsWith(QStringLiteral("connected")));
    QVERIFY(!window.alarmList()->isVisible());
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
    QVERIFY(!window.panel(0)->channel()->alarm().unacknowledged());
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
    window.rig.clock.advance(1100); // a second apart, so that the times tell the order
    window.rig.exchange(valueOf("s", 9.5));
    window.rig.exchange(valueOf("r", 1));
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 2 unacknowledged"));
    const QString sine = QStringLiteral("Sine Alarm ") + entryTime(window.panel(1));
    const QString ramp = QStringLiteral("Ramp Alarm ") + entryTime(window.panel(0));
    QCOMPARE(window.alarmList()->toolTip(), sine + QLatin1Char('\n') + ramp);
    // Both where the window has the room, else the most recent and the count.
    const auto listed = [&] {
        const QString shown = window.alarmList()->text();
        return shown == sine + QStringLiteral(", ") + ramp
            || shown == sine + QStringLiteral(", +1 more");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(listed(), qPrintable(window.alarmList()->text()), 2000);

    auto *all = window.rig.window().findChild<QAction *>(QStringLiteral("actionAcknowledgeAll"));
    QVERIFY(all);
    QCOMPARE(all->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    window.rig.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.rig.window()));
    QTest::keyClick(&window.rig.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    QVERIFY(!window.panel(0)->channel()->alarm().unacknowledged());
    QVERIFY(!window.panel(1)->channel()->alarm().unacknowledged());
}

// The alerts of each blink go on as before through an acknowledgement, which sends nothing.
void AlarmsTest::acknowledgingSendsNothing()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    const QByteArray tick("Pelun>System _LevelAlert 1 2 9\n");
    QCOMPARE(window.rig.exchange(valueOf("r", 9)), Lines { tick });
    window.rig.clock.advance(blinkMs);
    QCOMPARE(window.rig.exchange(QByteArray()), Lines { tick });
    window.channel(0)->acknowledge();
    window.rig.clock.advance(3 * blinkMs);
    QCOMPARE(window.rig.exchange(QByteArray()), (Lines { tick, tick, tick }));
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
    QCOMPARE(journal->rowCount(), 5);
    QCOMPARE(journal->eventAt(4).kind, AlarmEvent::Kind::MonitorStarted);
    const QList<QStringList> expected {
        { "Sine", "d.s", "entered", "2", "Alarm", "12" },
        { "Ramp", "d.r", "acknowledged", "2", "Alarm", "3.5" },
        { "Ramp", "d.r", "left", "2", "Alarm", "3.5" },
        { "Ramp", "d.r", "entered", "2", "Alarm", "9" },
    };
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(journal->eventAt(row).csvFields().mid(1, 6), expected.at(row));
    // Then priority, operator, host and comment: who acknowledged, from where; each alarm
    // raised while no other stood is the first out.
    const QString user = OperatorIdentity::programUser();
    const QString host = QSysInfo::machineHostName();
    const QList<QStringList> added {
        { "3", "", "", "first out" },
        { "3", user, host, "" },
        { "3", "", "", "" },
        { "3", "", "", "first out" },
    };
    for (int row = 0; row < added.size(); ++row)
        QCOMPARE(journal->eventAt(row).csvFields().mid(AlarmEvent::Priority), added.at(row));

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

// The trend that the panel opens marks where its alarm was entered, acknowledged and left,
// and its readout over the marks names each with its level and time.
void AlarmsTest::trendMarksTheAlarm()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    // The acknowledgement and the return come later, so that the trace's fall from 9 lies
    // clear of the entry's mark.
    window.rig.exchange(valueOf("r", 9));
    window.rig.clock.advance(10'000);
    window.click(window.levelName(0));
    window.rig.exchange(valueOf("r", 3.5));
    window.rig.exchange(valueOf("s", 12));

    const AlarmHistory *alarms = ChannelAlarmHistory::kept(*window.panel(0)->channel());
    QVERIFY(alarms);
    const QVector<AlarmMark> marks = alarms->between(0, window.rig.clock.wallMs());
    QCOMPARE(marks.size(), 3);
    const QList<AlarmMark::Kind> kinds { AlarmMark::Kind::Entered, AlarmMark::Kind::Acknowledged,
                                         AlarmMark::Kind::Left };
    for (int i = 0; i < marks.size(); ++i) {
        QCOMPARE(marks.at(i).kind, kinds.at(i));
        QCOMPARE(marks.at(i).levelName, QStringLiteral("Alarm"));
    }

    QTest::mouseDClick(window.panel(0)->findChild<aICDisp *>(), Qt::LeftButton);
    auto *trend = window.rig.window().findChild<TrendWindow *>();
    QVERIFY(trend);
    QVERIFY(QTest::qWaitForWindowExposed(trend));
    QWidget *canvas = trend->plot()->canvas();
    const int x
        = qRound(trend->plot()->canvasMap(QwtPlot::xBottom).transform(double(marks.first().atMs)));
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int marked = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (const AlarmMark::Kind kind : kinds)
            marked += QColor(picture.pixel(x, y)) == AlarmMarkItem::colour(kind) ? 1 : 0;
    }
    QVERIFY2(marked > picture.height() / 2, qPrintable(QString::number(marked)));

    for (const AlarmMark &mark : marks) {
        const QPoint over(
            qRound(trend->plot()->canvasMap(QwtPlot::xBottom).transform(double(mark.atMs))),
            canvas->height() / 2);
        QTest::mouseMove(canvas, over);
        const QStringList lines = trend->readout()->textAt(over).split(QLatin1Char('\n'));
        const QString named = QStringLiteral("Alarm %1 at %2")
                                  .arg(alarmMarkText(mark.kind),
                                       QDateTime::fromMSecsSinceEpoch(mark.atMs).toString(
                                           QStringLiteral("HH:mm:ss.zzz")));
        QVERIFY2(lines.contains(named), qPrintable(lines.join(QStringLiteral(" / "))));
    }
    // The other panel's alarm is its own.
    QCOMPARE(ChannelAlarmHistory::kept(*window.panel(1)->channel())->size(), 1);
}

// A shelved channel shows its values, its level and its blink, and its level alerts go to
// "System" as always, but it raises no alarm; its panel says until when, in words. At the end
// of the shelving its value, still in the alarm level, raises a new unacknowledged alarm. Out
// of service is told the same way.
void AlarmsTest::shelvedAndOutOfServiceMarks()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    AlarmBoard *alarms = window.rig.session().alarms();
    Channel *ramp = window.rig.session().channels().at(0);
    auto *mark = window.panel(0)->findChild<QLabel *>(QStringLiteral("suppressedMark"));
    auto *priority = window.panel(0)->findChild<QLabel *>(QStringLiteral("priorityMark"));
    QVERIFY(mark && priority);
    QVERIFY(mark->isHidden());

    alarms->shelve(ramp, 15 * 60'000, QStringLiteral("sensor swap"));
    const QString until = QDateTime::fromMSecsSinceEpoch(window.rig.clock.wallMs() + 15 * 60'000)
                              .toString(QStringLiteral("HH:mm"));
    const Lines sent = window.rig.exchange(valueOf("r", 9));
    QVERIFY2(!sent.isEmpty() && sent.first().contains("_LevelAlert"), sent.value(0).constData());
    QCOMPARE(backgroundOf(window.displayOf(0)), alarmColour);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("Shelved until %1").arg(until));
    QCOMPARE(mark->toolTip(), QStringLiteral("sensor swap"));
    QVERIFY(priority->isVisible() && !priority->pixmap(Qt::ReturnByValue).isNull());

    window.rig.clock.advance(15 * 60'000);
    QCOMPARE(ramp->state()->alarm().state(), AlarmState::Unacknowledged);
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    QVERIFY(mark->isHidden());

    alarms->takeOutOfService(ramp, QStringLiteral("transmitter faulty"));
    QCOMPARE(mark->text(), QStringLiteral("Out of service"));
    QVERIFY(mark->isVisible());
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected"));
    alarms->returnToService(ramp);
    QVERIFY(mark->isHidden());
    QCOMPARE(window.title(), QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
}

// Three entries within a minute: the panel's tooltip says the alarm chatters, until ten quiet
// minutes have passed.
void AlarmsTest::chatteringInTheTooltip()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    const auto alarmRow = [&window] { return window.panel(0)->status().alarm; };
    QCOMPARE(alarmRow(), QString());
    for (const double v : { 9.0, 3.5, 9.0, 3.5 }) {
        window.rig.exchange(valueOf("r", v));
        window.rig.clock.advance(10'000);
    }
    QVERIFY2(!alarmRow().contains(QStringLiteral("chattering")), qPrintable(alarmRow()));
    window.rig.exchange(valueOf("r", 9));
    QVERIFY2(alarmRow().startsWith(QStringLiteral("Unacknowledged, Alarm "))
                 && alarmRow().endsWith(QStringLiteral(", chattering")),
             qPrintable(alarmRow()));
    QVERIFY(window.panel(0)->status().tooltipText(0).contains(QStringLiteral("chattering")));
    window.rig.clock.advance(10 * 60'000);
    QVERIFY2(!alarmRow().contains(QStringLiteral("chattering")), qPrintable(alarmRow()));
}

// The priority's mark comes and goes with the alarm level, and the list of alarms with the
// alarms, and the panels stay where they are: a window laid out again at each change of level
// would repaint every panel at once. (The list's first alarm sets its height, once.)
void AlarmsTest::alarmMarksLayNothingOut()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    aIC *ramp = window.panel(0);
    const auto places = [&window] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QVector<QRect> { window.panel(0)->geometry(), window.panel(1)->geometry() };
    };
    const auto hints = [ramp] {
        return QVector<QSize> { ramp->sizeHint(), ramp->minimumSizeHint() };
    };
    window.rig.exchange(valueOf("s", 9));
    window.click(window.levelName(1));
    QVERIFY(!window.alarmList()->isVisible());
    const QVector<QRect> before = places();
    const QVector<QSize> hinted = hints();
    auto *mark = ramp->findChild<QLabel *>(QStringLiteral("priorityMark"));
    QVERIFY(mark);
    window.rig.exchange(valueOf("r", 9));
    QVERIFY(mark->isVisible());
    QVERIFY(window.alarmList()->isVisible());
    QCOMPARE(hints(), hinted);
    QCOMPARE(places(), before);
    window.rig.exchange(valueOf("r", 5));
    QVERIFY(!mark->isVisible());
    QCOMPARE(hints(), hinted);
    window.click(window.levelName(0));
    QVERIFY(!window.alarmList()->isVisible());
    QCOMPARE(places(), before);
}

QTEST_MAIN(AlarmsTest)
#include "tst_alarms.moc"
