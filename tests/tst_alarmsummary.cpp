/*
 * Drives the active-alarm summary in a real, shown window, with a simulated connection and a clock
 * that the tests advance by hand. Each test builds its own Window, sends value lines through the
 * rig to raise or end alarms, and runs a frame before it reads the rows, since the summary takes
 * in changes only then. Rows are read from the view's model as a user sees them, while the outcome
 * of an action is checked on the channel's alarm and on the newest journal events. A dialog's
 * answer has to be set up before the action that opens it.
 */
#include "AnswerDialog.h"
#include "MonitorRig.h"
#include "alarm/AlarmSummaryDock.h"
#include "app/Body.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "journal/AlarmJournal.h"
#include "panel/aIC.h"
#include "session/AlarmBoard.h"
#include "session/AlarmSummary.h"
#include "session/Session.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

// Four modules on driver d, full scale 10, so that a raw value is its display value; levels
// of priority 4, 2 and 1 above Normal.
QByteArray fourModules()
{
    // The order of ModuleNames is the order the tests index channels by: Ramp 0, Sine 1, Pump 2,
    // Fan 3. Only Ramp has a unit, so its value is shown as "9.5 Hz". A value of 6 falls in Low, 8
    // in High and 9.5 in Trip.
    return "ModuleNames=Ramp, Sine, Pump, Fan\n"
           "[Ramp]\nid=1\ndriver=d\nch=r\nfull_scale=10\nUnit=Hz\n"
           "[Sine]\nid=2\ndriver=d\nch=s\nfull_scale=10\n"
           "[Pump]\nid=3\ndriver=d\nch=p\nfull_scale=10\n"
           "[Fan]\nid=4\ndriver=d\nch=f\nfull_scale=10\n"
           "[Levels]\nLevelNames=Normal, Low, High, Trip\n"
           "[Normal]\nLevel=1\nRange=0, 5\nColor=0, 200, 0\n"
           "[Low]\nLevel=2\nRange=5, 7\nColor=200, 200, 0\nPriority=4\n"
           "[High]\nLevel=3\nRange=7, 9\nColor=250, 120, 0\nPriority=2\n"
           "[Trip]\nLevel=4\nRange=9, 100\nColor=220, 0, 0\nPriority=1\n";
}

// As many modules "M0", "M1" ... on channels c0, c1 ..., with one alarm level above 8.
QByteArray manyModules(int count)
{
    // Names count from 0 but ids from 1: a count of 2 gives "ModuleNames=M0, M1", with [M0] as id
    // 1 on c0 and [M1] as id 2 on c1. Channel index, module number and channel number are thus the
    // same.
    QByteArray names;
    QByteArray sections;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        names += (i ? ", M" : "M") + number;
        sections += "[M" + number + "]\nid=" + QByteArray::number(i + 1) + "\ndriver=d\nch=c"
            + number + "\nfull_scale=10\n";
    }
    return "ModuleNames=" + names + "\n" + sections
        + "[Levels]\nLevelNames=Normal, Alarm\n"
          "[Normal]\nLevel=1\nRange=0, 8\nColor=0, 200, 0\n"
          "[Alarm]\nLevel=2\nRange=8, 100\nColor=220, 0, 0\nPriority=2\n";
}

// One line as the server would send it: valueOf("r", 9.5) gives "d.r>Pelun @GetValue 9.5" and a
// newline. The newline lets several results be joined and passed to a single exchange.
QByteArray valueOf(const QByteArray &channel, double value)
{
    return "d." + channel + ">Pelun @GetValue " + QByteArray::number(value) + "\n";
}

// A connected, shown main window with shortcuts to the parts under test. QVERIFY returns only from
// the function it stands in, so the constructor records its two outcomes in `connected` and
// `exposed`, and each test has to check them before it does anything else.
class Window
{
public:
    explicit Window(const QByteArray &settings = fourModules())
        : rig(settings)
    {
        bool ok = false;
        rig.connect(&ok);
        connected = ok;
        rig.window().show();
        exposed = QTest::qWaitForWindowExposed(&rig.window());
    }

    Body &body() { return rig.window(); }
    AlarmSummaryDock *dock() { return body().findChild<AlarmSummaryDock *>(); }
    QTableView *view() { return dock()->view(); }
    // The flood test listens to this model's signals. The row numbers used by the helpers below
    // index view()->model() instead, in the order shown.
    AlarmSummary *summary() { return body().findChild<AlarmSummary *>(); }
    AlarmBoard *alarms() { return rig.session().alarms(); }
    Channel *channel(int index) { return rig.session().channels().at(index); }
    const ChannelAlarm &alarm(int index) { return channel(index)->state()->alarm(); }
    // One frame of the window, in which the summary takes in what changed.
    void frame() { rig.clock.advance(17); }
    void showSummary()
    {
        body().activateWindow();
        // The key is sent only while the dock is hidden, so a call with the dock already shown
        // leaves it open. A window that doesn't become active in time is not reported here: the
        // dock then stays hidden.
        if (QTest::qWaitForWindowActive(&body()) && !dock()->isVisible())
            QTest::keyClick(&body(), Qt::Key_F8);
    }
    QString cell(int row, int column)
    {
        return view()->model()->index(row, column).data().toString();
    }
    // "Module State Priority Level Marks" of every row, as shown.
    QStringList rows()
    {
        QStringList shown;
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            QStringList fields;
            for (const int column :
                 { AlarmSummary::Module, AlarmSummary::State, AlarmSummary::Priority,
                   AlarmSummary::Level, AlarmSummary::Marks })
                fields << cell(row, column);
            shown << fields.join(QLatin1Char('|'));
        }
        return shown;
    }
    // Rows move when alarms change state, so look the row up again after each frame instead of
    // keeping its number. A module without a row gives -1, which is no valid row for centreOf() or
    // click().
    int rowOf(const QString &module)
    {
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            if (cell(row, AlarmSummary::Module) == module)
                return row;
        }
        return -1;
    }
    QPoint centreOf(int row)
    {
        return view()->visualRect(view()->model()->index(row, AlarmSummary::Module)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, centreOf(row));
    }
    // The event is sent synchronously, so a menu opened by its handler is already a child of the
    // dock when findChild() looks for it; without one the result is null. This relies on the
    // handler returning while the menu is still open: a menu run by exec() would block here.
    QMenu *menuOf(int row)
    {
        const QPoint at = centreOf(row);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at,
                                  view()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view()->viewport(), &request);
        return dock()->findChild<QMenu *>();
    }
    // Event 0 is the newest and event 1 the one before it, so this changes with whatever is
    // journalled next.
    const AlarmEvent &lastRow() { return rig.session().journal()->eventAt(0); }

    MonitorRig rig;
    bool connected = false;
    bool exposed = false;
};

// Four alarms a second apart: Ramp Trip (the first out), Sine Low, Pump High (acknowledged),
// Fan Trip.
void raiseFour(Window &window)
{
    // The seconds between the alarms give each its own entry time, which settles the order of Ramp
    // and Fan, both in Trip. Pump's acknowledgement comes last on purpose: tests of a refused
    // action expect it to be still the newest journal event. The closing frame brings the rows up
    // to date.
    window.rig.exchange(valueOf("r", 9.5));
    window.rig.clock.advance(1000);
    window.rig.exchange(valueOf("s", 6));
    window.rig.clock.advance(1000);
    window.rig.exchange(valueOf("p", 8));
    window.rig.clock.advance(1000);
    window.rig.exchange(valueOf("f", 9.2));
    window.alarms()->acknowledge(window.channel(2));
    window.frame();
}

QPushButton *okOf(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Fills the shelve dialog, the duration offered at `durationIndex` and the reason typed in,
// and clicks OK.
void answerShelve(int durationIndex, const QString &reason)
{
    // Call this before triggering the action, because a modal dialog keeps the trigger from
    // returning until it is answered. The lambda runs after this function has returned, so it
    // holds copies of both arguments.
    answerNextDialog<QDialog>([durationIndex, reason](QDialog *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("shelveDuration"))
            ->setCurrentIndex(durationIndex);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("shelveReason")), reason);
        QTest::mouseClick(okOf(dialog), Qt::LeftButton);
    });
}

void answerText(const QString &text)
{
    // Accepting the dialog directly bypasses its OK button, so even a blank text reaches the code
    // that handles the result. Like answerShelve(), it must be set up before the dialog opens.
    answerNextDialog<QInputDialog>([text](QInputDialog *dialog) {
        dialog->setTextValue(text);
        dialog->accept();
    });
}

} // namespace

// The "Active alarms" dock in the real window: its rows and their order, its keys, clicks and
// menu with the panel's dialogs, and at most one update a frame under a flood.
class AlarmSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsMostUrgentFirst();
    void rowsComeAndGoWithTheAlarms();
    void enterAcknowledgesTheSelectedRows();
    void doubleClickOpensTheTrend();
    void menuActions_data();
    void menuActions();
    void shelveDialogRefusesAnEmptyReason();
    void acknowledgeWithCommentFromTheWindowMenu();
    void onceAFrameUnderAFloodOf400();
    void shownAtStartWhileAnAlarmStands();
};

void AlarmSummaryTest::rowsMostUrgentFirst()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    // With no alarm standing at the start the dock is hidden, so it is F8 that shows it below.
    QVERIFY(!window.dock()->isVisible());
    raiseFour(window);
    window.showSummary();
    QVERIFY(window.dock()->isVisible());
    QCOMPARE(window.dock()->windowTitle(), QStringLiteral("Active alarms"));

    // Unacknowledged before acknowledged, priority 1 before 4, the newest first.
    const QStringList expected {
        QStringLiteral("Fan|Unacknowledged|1|Trip|"),
        QStringLiteral("Ramp|Unacknowledged|1|Trip|first out"),
        QStringLiteral("Sine|Unacknowledged|4|Low|"),
        QStringLiteral("Pump|Acknowledged|2|High|"),
    };
    // Fan and Ramp are equal in state and priority, and Fan entered 3 s later, so it comes first.
    // Pump's priority 2 would rank above Sine's 4, but an acknowledged alarm goes below every
    // unacknowledged one.
    QCOMPARE(window.rows(), expected);
    const int ramp = window.rowOf(QStringLiteral("Ramp"));
    QCOMPARE(window.cell(ramp, AlarmSummary::Address), QStringLiteral("d.r"));
    QCOMPARE(window.cell(ramp, AlarmSummary::Value), QStringLiteral("9.5 Hz"));
    // The expected time is formatted from the alarm's own entry time in local time, so the check
    // holds in any time zone.
    QCOMPARE(window.cell(ramp, AlarmSummary::Entered),
             QDateTime::fromMSecsSinceEpoch(window.alarm(0).enteredMs())
                 .toString(QStringLiteral("HH:mm:ss")));
    QStringList headers;
    // Walking the columns by number pins their order as well as their titles. The pixel check
    // below relies on Priority being column 0.
    for (int column = 0; column < AlarmSummary::ColumnCount; ++column)
        headers << window.view()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers,
             QStringList({ QStringLiteral("Priority"), QStringLiteral("State"),
                           QStringLiteral("Entered"), QStringLiteral("Module"),
                           QStringLiteral("Channel"), QStringLiteral("Level"),
                           QStringLiteral("Value"), QStringLiteral("Marks") }));

    // The priority's shape is drawn beside its number: the cell of priority 1 and that of 4
    // differ in their pixels, not only in the digit's.
    const QImage picture = window.view()->viewport()->grab().toImage();
    // Only the leftmost square of the cell is compared, as wide as the row is high. Rows 0 and 1
    // are Fan and Ramp, both of priority 1, and row 2 is Sine, of priority 4. Nothing has been
    // clicked yet, so no selection colours one of the rows differently.
    const auto priorityCell = [&](int row) {
        QRect box = window.view()->visualRect(window.view()->model()->index(row, 0));
        box.setWidth(box.height());
        return picture.copy(box);
    };
    QVERIFY(priorityCell(0) == priorityCell(1));
    QVERIFY(priorityCell(0) != priorityCell(2));

    // A click on a header sorts by that column; the priority's own order comes back with it.
    window.view()->horizontalHeader()->setSortIndicator(AlarmSummary::Module, Qt::AscendingOrder);
    // By name the rows are Fan, Pump, Ramp, Sine, so checking the first and the last is enough to
    // tell this order from the one before.
    QCOMPARE(window.cell(0, AlarmSummary::Module), QStringLiteral("Fan"));
    QCOMPARE(window.cell(3, AlarmSummary::Module), QStringLiteral("Sine"));
    window.view()->horizontalHeader()->setSortIndicator(AlarmSummary::Priority, Qt::AscendingOrder);
    QCOMPARE(window.rows(), expected);
}

// The value's return keeps a row while it is unacknowledged; a row goes with the alarm, at the
// next frame.
void AlarmSummaryTest::rowsComeAndGoWithTheAlarms()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    window.showSummary();
    // 2 lies in Normal, so Ramp's alarm has returned, but nobody has acknowledged it. The row
    // keeps its place, and its level and priority are still those of the alarm, Trip and 1, while
    // the value column follows the channel to 2 Hz.
    window.rig.exchange(valueOf("r", 2));
    window.frame();
    QCOMPARE(window.rows().at(1), QStringLiteral("Ramp|Returned unacknowledged|1|Trip|first out"));
    QCOMPARE(window.cell(1, AlarmSummary::Value), QStringLiteral("2 Hz"));

    // Two alarms end here by opposite routes: Ramp has returned and is now acknowledged, Pump was
    // acknowledged and now returns. Both rows stay until the frame, which is why the count is
    // still 4 before it and 2 after.
    window.alarms()->acknowledge(window.channel(0));
    window.rig.exchange(valueOf("p", 1));
    QCOMPARE(window.view()->model()->rowCount(), 4);
    window.frame();
    QCOMPARE(window.rows(),
             QStringList({ QStringLiteral("Fan|Unacknowledged|1|Trip|"),
                           QStringLiteral("Sine|Unacknowledged|4|Low|") }));
}

void AlarmSummaryTest::enterAcknowledgesTheSelectedRows()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    window.showSummary();
    window.click(window.rowOf(QStringLiteral("Fan")));
    // Control adds Sine to the selection; a plain click would replace Fan and leave only one alarm
    // to acknowledge.
    window.click(window.rowOf(QStringLiteral("Sine")), Qt::ControlModifier);
    QTest::keyClick(window.view(), Qt::Key_Return);
    QVERIFY(!window.alarm(3).unacknowledged());
    QVERIFY(!window.alarm(1).unacknowledged());
    QVERIFY(window.alarm(0).unacknowledged());
    QCOMPARE(window.lastRow().kind, AlarmEvent::Kind::Acknowledged);
    QCOMPARE(window.lastRow().operatorName, window.alarms()->identity().name());
    // Three alarms were unacknowledged after raiseFour(): Ramp, Sine and Fan. Enter took two of
    // them, which leaves Ramp. The title is checked before the next frame, so it must not wait for
    // the summary's update.
    QCOMPARE(window.body().windowTitle(),
             QStringLiteral("Pelun \u2014 connected \u00b7 1 unacknowledged"));
    // The acknowledged rows go down, below the one left unacknowledged, and stay selected.
    window.frame();
    QCOMPARE(window.cell(0, AlarmSummary::Module), QStringLiteral("Ramp"));
    // The order is now Ramp, Fan, Pump, Sine, so the selected alarms have moved to rows 1 and 3.
    // Comparing channels instead of row numbers shows that the selection went with the alarms.
    QCOMPARE(window.dock()->selectedChannels(),
             QList<Channel *>({ window.channel(3), window.channel(1) }));
}

void AlarmSummaryTest::doubleClickOpensTheTrend()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    window.showSummary();
    // No trend window may exist yet, or the one found below would not prove that the double click
    // opened it.
    QVERIFY(!window.body().findChild<TrendWindow *>());
    const QPoint at = window.centreOf(window.rowOf(QStringLiteral("Pump")));
    // As with a real mouse, a plain click on the row comes before the double click, at the same
    // point.
    QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(window.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto *trend = window.body().findChild<TrendWindow *>();
    QVERIFY(trend);
    QCOMPARE(trend->windowTitle(), QStringLiteral("Trend — Pump"));
}

using Answer = std::function<void(Window &)>;
// QTest stores column values as QVariant, so addColumn() and QFETCH need these types declared as
// metatypes. The declarations have to stand at global scope and before the first use of the types.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(AlarmState)
Q_DECLARE_METATYPE(AlarmEvent::Kind)

// Each of the menu's actions on the row of Sine (in Low, unacknowledged, or as the row says
// before), with its dialog answered as an operator would.
void AlarmSummaryTest::menuActions_data()
{
    // `before` runs after raiseFour() and puts Sine in its starting state; `answer` runs just
    // before the action is triggered. The last three columns are what must hold afterwards: Sine's
    // alarm state, then the kind and comment of the newest journal event.
    QTest::addColumn<Answer>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<AlarmState>("state");
    QTest::addColumn<AlarmEvent::Kind>("row");
    QTest::addColumn<QString>("comment");

    // The type is spelled out because a streamed value must have exactly the column's type. The
    // two lambdas below are declared with auto and so are wrapped in Answer(...) where a row uses
    // them.
    const Answer nothing = [](Window &) {};
    const auto shelved = [](Window &window) {
        window.alarms()->shelve(window.channel(1), 60'000, QStringLiteral("sensor swap"));
    };
    const auto outOfService = [](Window &window) {
        window.alarms()->takeOutOfService(window.channel(1), QStringLiteral("calibration"));
    };
    QTest::newRow("acknowledge") << nothing << QStringLiteral("Acknowledge") << nothing
                                 << AlarmState::Acknowledged << AlarmEvent::Kind::Acknowledged
                                 << QString();
    // The comma and the quotes check that the text reaches the journal event unchanged.
    const QString comment = QStringLiteral("seen, \"on it\", crew sent");
    QTest::newRow("acknowledge with comment")
        << nothing << QStringLiteral("Acknowledge with comment…")
        << Answer([comment](Window &) { answerText(comment); }) << AlarmState::Acknowledged
        << AlarmEvent::Kind::Acknowledged << comment;
    QTest::newRow("shelve for 1 h")
        << nothing << QStringLiteral("Shelve…")
        << Answer([](Window &) { answerShelve(1, QStringLiteral("valve swap")); })
        << AlarmState::Shelved << AlarmEvent::Kind::Shelved << QStringLiteral("valve swap");
    // Sine's value is still 6, in Low, so its alarm stands again as soon as it is unshelved:
    // unacknowledged, and journalled as newly entered. Returning it to service below works the
    // same way.
    QTest::newRow("unshelve") << Answer(shelved) << QStringLiteral("Unshelve") << nothing
                              << AlarmState::Unacknowledged << AlarmEvent::Kind::Entered
                              << QString();
    // The blanks around the reason must be gone from the journal's comment.
    QTest::newRow("take out of service")
        << nothing << QStringLiteral("Take out of service…")
        << Answer([](Window &) { answerText(QStringLiteral("  transmitter bad ")); })
        << AlarmState::OutOfService << AlarmEvent::Kind::OutOfService
        << QStringLiteral("transmitter bad");
    // Blanks alone are no reason, so nothing changes and nothing is written. The newest event is
    // then still Pump's acknowledgement, whose comment is empty. The pair of Unacknowledged and
    // Acknowledged occurs in no other row, and menuActions() recognises the refusal by it.
    QTest::newRow("out of service needs a reason")
        << nothing << QStringLiteral("Take out of service…")
        << Answer([](Window &) { answerText(QStringLiteral("   ")); }) << AlarmState::Unacknowledged
        << AlarmEvent::Kind::Acknowledged << QString();
    QTest::newRow("return to service")
        << Answer(outOfService) << QStringLiteral("Return to service") << nothing
        << AlarmState::Unacknowledged << AlarmEvent::Kind::Entered << QString();
}

void AlarmSummaryTest::menuActions()
{
    QFETCH(Answer, before);
    QFETCH(QString, action);
    QFETCH(Answer, answer);
    QFETCH(AlarmState, state);
    QFETCH(AlarmEvent::Kind, row);
    QFETCH(QString, comment);

    Window window;
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    before(window);
    window.showSummary();
    // This frame takes in what `before` changed, so Sine's row is looked up where it now stands.
    window.frame();
    const QPointer<QMenu> menu = window.menuOf(window.rowOf(QStringLiteral("Sine")));
    QVERIFY(menu);
    QAction *chosen = nullptr;
    for (QAction *offered : menu->actions()) {
        if (offered->text() == action)
            chosen = offered;
    }
    QVERIFY2(chosen && chosen->isEnabled(), qPrintable(action));
    // The answer has to be waiting before trigger(), which doesn't return until a modal dialog is
    // closed.
    answer(window);
    chosen->trigger();
    // A dialog closes the menu, which goes with it.
    if (menu)
        menu->close();
    QCOMPARE(window.alarm(1).state(), state);
    QCOMPARE(window.lastRow().kind, row);
    QCOMPARE(window.lastRow().comment, comment);
    // Refused, it writes nothing: the last row is the acknowledgement of Pump.
    QCOMPARE(window.lastRow().moduleName,
             state == AlarmState::Unacknowledged && row == AlarmEvent::Kind::Acknowledged
                 ? QStringLiteral("Pump")
                 : QStringLiteral("Sine"));
    // The second duration offered is 1 h, or 60 * 60'000 = 3'600'000 ms. The comparison can be
    // exact because nothing advances the rig's clock between the dialog's OK and this line.
    if (state == AlarmState::Shelved)
        QCOMPARE(window.alarm(1).shelvedUntilMs(), window.rig.clock.wallMs() + 60 * 60'000);
}

// OK stays disabled until a reason is given, blanks are none; Cancel leaves the alarm as it
// was. The durations offered stop at Max Shelve.
void AlarmSummaryTest::shelveDialogRefusesAnEmptyReason()
{
    Window window(QByteArray("Max Shelve=4\n") + fourModules());
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    window.showSummary();
    QStringList offered;
    // Starts as true so that the check at the end also fails if the dialog never appeared and the
    // lambda never ran. Capturing by reference is fine here, as these locals outlive the trigger()
    // that opens the dialog.
    bool accepted = true;
    answerNextDialog<QDialog>([&](QDialog *dialog) {
        const auto *durations = dialog->findChild<QComboBox *>(QStringLiteral("shelveDuration"));
        for (int i = 0; i < durations->count(); ++i)
            offered << durations->itemText(i);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("shelveReason")),
                         QStringLiteral("   "));
        accepted = okOf(dialog)->isEnabled();
        // With OK disabled, Return must not close the dialog. Rejecting it afterwards is what lets
        // trigger() return; if Return did close it, there is nothing left to reject.
        QTest::keyClick(dialog, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    const QPointer<QMenu> menu = window.menuOf(window.rowOf(QStringLiteral("Sine")));
    QVERIFY(menu);
    // The list is kept in a variable because actions() returns a new one at each call, and both
    // iterators must come from the same list.
    const QList<QAction *> actions = menu->actions();
    const auto shelve = std::find_if(actions.cbegin(), actions.cend(), [](const QAction *action) {
        return action->text() == QStringLiteral("Shelve…");
    });
    QVERIFY(shelve != actions.cend());
    (*shelve)->trigger();
    if (menu)
        menu->close();
    QCOMPARE(
        offered,
        QStringList({ QStringLiteral("15 min"), QStringLiteral("1 h"), QStringLiteral("4 h") }));
    QVERIFY(!accepted);
    QCOMPARE(window.alarm(1).state(), AlarmState::Unacknowledged);
    // The newest event is still Pump's acknowledgement from raiseFour(), so the cancelled dialog
    // wrote nothing.
    QCOMPARE(window.lastRow().kind, AlarmEvent::Kind::Acknowledged);
}

// Shift+Space, "Acknowledge with comment…" in the Alarms menu: on the panel that has the
// focus, and on the summary's selected rows once the summary has it.
void AlarmSummaryTest::acknowledgeWithCommentFromTheWindowMenu()
{
    Window window;
    QVERIFY(window.connected && window.exposed);
    raiseFour(window);
    auto *withComment
        = window.body().findChild<QAction *>(QStringLiteral("actionAcknowledgeWithComment"));
    QVERIFY(withComment);
    QCOMPARE(withComment->shortcut(), QKeySequence(QStringLiteral("Shift+Space")));
    QCOMPARE(withComment->text(), QStringLiteral("Acknowledge with comment…"));
    const QList<QAction *> menus = window.body().menuBar()->actions();
    const auto alarmsMenu = std::find_if(menus.cbegin(), menus.cend(), [](const QAction *menu) {
        return menu->text() == QStringLiteral("&Alarms");
    });
    QVERIFY(alarmsMenu != menus.cend());
    QVERIFY((*alarmsMenu)->menu()->actions().contains(withComment));

    window.body().activateWindow();
    // Shortcuts work only in the active window, so the test can't go on without it.
    QVERIFY(QTest::qWaitForWindowActive(&window.body()));
    aIC *ramp = window.body().panels().at(0);
    ramp->setFocus();
    answerText(QStringLiteral("pressure checked"));
    QTest::keyClick(ramp, Qt::Key_Space, Qt::ShiftModifier);
    QVERIFY(!window.alarm(0).unacknowledged());
    QCOMPARE(window.lastRow().comment, QStringLiteral("pressure checked"));
    QCOMPARE(window.lastRow().moduleName, QStringLiteral("Ramp"));

    window.showSummary();
    // Ramp has just been acknowledged and its row moves down. The frame lets that happen before
    // the clicks aim at rows.
    window.frame();
    window.click(window.rowOf(QStringLiteral("Fan")));
    window.click(window.rowOf(QStringLiteral("Sine")), Qt::ControlModifier);
    window.view()->setFocus();
    answerText(QStringLiteral("both, one comment"));
    QTest::keyClick(window.view(), Qt::Key_Space, Qt::ShiftModifier);
    QVERIFY(!window.alarm(3).unacknowledged());
    QVERIFY(!window.alarm(1).unacknowledged());
    QCOMPARE(window.lastRow().comment, QStringLiteral("both, one comment"));
    // One dialog was answered, yet the two newest events both carry its text: one event for each
    // selected row.
    QCOMPARE(window.rig.session().journal()->eventAt(1).comment,
             QStringLiteral("both, one comment"));
}

// 400 channels entering an alarm within a second: the summary takes them in at most once a
// frame of 17 ms, every pass at least a frame after the one before, and none before the
// first frame after the first alarm.
void AlarmSummaryTest::onceAFrameUnderAFloodOf400()
{
    constexpr int channels = 400;
    Window window(manyModules(channels));
    QVERIFY(window.connected && window.exposed);
    window.showSummary();
    AlarmSummary *summary = window.summary();
    QVector<qint64> passes;
    int inserted = 0;
    // One pass of the summary may emit several signals at the same clock time. Noting a time only
    // when it differs from the last one makes `passes` a list of passes, not of signals.
    const auto note = [&] {
        const qint64 now = window.rig.clock.monotonicMs();
        if (passes.isEmpty() || passes.last() != now)
            passes.append(now);
    };
    connect(summary, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) {
                inserted += last - first + 1;
                note();
            });
    connect(summary, &QAbstractItemModel::rowsRemoved, this, note);
    connect(summary, &QAbstractItemModel::dataChanged, this, note);
    QSignalSpy resets(summary, &QAbstractItemModel::modelReset);
    QSignalSpy changes(summary, &QAbstractItemModel::dataChanged);

    // Two channels every 5 ms: 400 in a second.
    const qint64 start = window.rig.clock.monotonicMs();
    // 200 steps of 5 ms make 1000 ms. Step 0 raises c0 and c1, step 199 raises c398 and c399, each
    // with 9, which is within the alarm level that begins at 8.
    for (int step = 0; step < channels / 2; ++step) {
        QByteArray lines;
        for (const int channel : { 2 * step, 2 * step + 1 })
            lines += valueOf("c" + QByteArray::number(channel), 9);
        window.rig.exchange(lines);
        window.rig.clock.advance(5);
    }
    QVERIFY(window.rig.clock.monotonicMs() - start <= 1000);
    // Takes in the alarms that came after the last pass within the second, so that the totals
    // below are complete.
    window.frame();
    QCOMPARE(window.alarms()->unacknowledgedCount(), channels);
    QCOMPARE(summary->rowCount(), channels);
    QCOMPARE(inserted, channels);
    // Rows must be inserted one range at a time and never by a model reset, which would make a
    // view drop its selection.
    QCOMPARE(resets.count(), 0);
    QVERIFY(!passes.isEmpty());
    for (int i = 1; i < passes.size(); ++i)
        QVERIFY2(
            passes.at(i) - passes.at(i - 1) >= 17,
            qPrintable(
                QStringLiteral("passes at %1 and %2 ms").arg(passes.at(i - 1)).arg(passes.at(i))));
    // The run lasts 1000 ms plus a closing frame of 17 ms, and 1017 / 17 is just under 60, so
    // passes at least 17 ms apart number at most 60. The integer division gives the same bound: 58
    // + 2.
    QVERIFY(passes.size() <= 1000 / 17 + 2);
    QCOMPARE(changes.count(), passes.size());

    // All at once: nothing until the frame, then one pass.
    window.alarms()->acknowledgeAll();
    // Cleared after the acknowledgement, so that only signals from here on count. The value 1 is
    // back in Normal, which ends all 400 acknowledged alarms in one exchange.
    passes.clear();
    QByteArray back;
    for (int channel = 0; channel < channels; ++channel)
        back += valueOf("c" + QByteArray::number(channel), 1);
    window.rig.exchange(back);
    QCOMPARE(summary->rowCount(), channels);
    QVERIFY(passes.isEmpty());
    window.frame();
    // One noted time means that every removal happened in the same frame, in however many ranges
    // the rows went.
    QCOMPARE(passes.size(), 1);
    QCOMPARE(summary->rowCount(), 0);
    QCOMPARE(window.view()->model()->rowCount(), 0);
}

// An alarm left unacknowledged by the last run stands again at the start, and the summary
// shows it; a start without one leaves the summary hidden.
void AlarmSummaryTest::shownAtStartWhileAnAlarmStands()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both windows get the same journal path, which is how the alarm passes from one run to the
    // next. The directory is declared before them and so outlives both.
    const QByteArray settings = "Journal File=\""
        + dir.filePath(QStringLiteral("journal.csv")).toUtf8() + "\"\n" + fourModules();
    {
        // The inner block ends the first run, closing its window before the second one starts on
        // the same journal. Pump is left in High, unacknowledged.
        Window first(settings);
        QVERIFY(first.connected && first.exposed);
        QVERIFY(!first.dock()->isVisible());
        first.rig.exchange(valueOf("p", 8));
    }
    Window again(settings);
    QVERIFY(again.connected && again.exposed);
    QVERIFY(again.dock()->isVisible());
    // The second run has received no value yet, so the row comes from the journal alone: level
    // High and priority 2 are kept, and the alarm counts as returned until a value says otherwise.
    QCOMPARE(again.rows(), QStringList({ QStringLiteral("Pump|Returned unacknowledged|2|High|") }));
}

QTEST_MAIN(AlarmSummaryTest)
#include "tst_alarmsummary.moc"
