/*
 * Tests what a panel shows and hands out about its channel: tooltip, level name, context menu,
 * clipboard, CSV trace, window image and trend window. Apart from the CSV field checks, a test
 * builds a monitor window with start(), feeds it raw values with take() where it needs them, then
 * sends events to the widgets or triggers menu actions. The checks read the outcome back as text,
 * pixels or a written file. start() has to come before take() and before the panel is used, and
 * the tests that open a menu show the window first.
 */
#include "AnswerDialog.h"
#include "CsvReader.h"
#include "MonitorRig.h"
#include "SmallDisk.h"
#include "app/Body.h"
#include "channel/ChannelState.h"
#include "display/aICDisp.h"
#include "files/Csv.h"
#include "history/ChannelHistory.h"
#include "panel/PanelTools.h"
#include "panel/aIC.h"
#include "trend/TrendWindow.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>

using Rows = QList<QStringList>;

namespace {

// Two levels on the display scale; 20 (a raw 2000 on a full scale of 1000) lies in neither.
const QByteArray levels = "[Levels]\nLevelNames=Normal, High\n"
                          "[Normal]\nLevel=2\nRange=0, 6\nColor=180, 230, 180\n"
                          "[High]\nLevel=3\nRange=6, 12\nColor=255, 200, 120\n";

// Settings for one module, Mon 1, on channel 0 of driver Counter1, with the two levels above. The
// full scale of 1000 maps to 10 on the display, so raw 523 shows as 5.23 and raw 600 as 6.
QByteArray module(const QByteArray &type, bool parent)
{
    return "ModuleNames=Mon 1\n[Mon 1]\ntype=" + type + "\nid=M1\ndriver=Counter1\nch=0\nparent="
        + (parent ? "1" : "0") + "\nfull_scale=1000\n" + levels;
}

// The raw text goes in unchanged, so that a test can send forms such as 2.0e3 or 0523.50 and look
// for the same characters later. The address and M1 match the driver, ch and id in module().
QByteArray valueLine(const QByteArray &raw)
{
    return "Counter1.0>Pelun.M1 @GetValue " + raw + "\n";
}

// The tooltip's rows as "name: value", read out of its rich text.
QStringList tooltipRows(const QString &tip)
{
    // The lazy groups stop at the first closing tag, so that one match is one row of two cells. A
    // row with other tags or with attributes is not matched and is missing from the result.
    static const QRegularExpression row(QStringLiteral("<tr><td>(.*?)</td><td>(.*?)</td></tr>"));
    QStringList rows;
    for (auto it = row.globalMatch(tip); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Reading each cell as HTML undoes its escaping: an escaped name gets its angle brackets
        // back, while an unescaped one would lose its tags here and fail the comparison.
        rows.append(QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText()
                    + QStringLiteral(": ")
                    + QTextDocumentFragment::fromHtml(match.captured(2)).toPlainText());
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order declared and takes a slot ending in _data as the
// table for the test of that name. init() and cleanup() run around each table row too, so no row
// sees the window or the files of another.
class PanelToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void csvField_data();
    void csvField();
    void tooltip_data();
    void tooltip();
    void tooltipIsCurrentWhenShown();
    void tooltipFollowsWhileShown();
    void menuFromTheKeyboard();
    void levelNameBesideModuleName();
    void menuCopiesValueAndAddress();
    void exportOfAKnownTrace();
    void exportKeepsTheTracesValues();
    void exportThroughTheMenu();
    void unwritableExportSaysSo();
    void fullDiskSaysWhy_data();
    void fullDiskSaysWhy();
    void windowImageThroughTheMenu();
    void windowKeys();
    void trendFromThePanel_data();
    void trendFromThePanel();

private:
    void start(const QByteArray &settings);
    void take(const QList<QByteArray> &raws);
    bool showWindow();
    QString showTooltip();
    QMenu *openMenu();
    QAction *menuAction(QMenu *menu, const QString &text);
    // Opens the menu and runs the action, choosing `path` in the file dialog it opens.
    bool triggerWithFile(const QString &actionText, const QString &path);

    // Made by start(), since the settings differ from test to test; still null in csvField(),
    // which needs no window.
    std::unique_ptr<MonitorRig> rig;
    // Found in the rig's window by start() and not owned here, so it is valid only as long as the
    // rig lives.
    aIC *panel = nullptr;
    // A fresh folder for each run: names such as trace.csv can be used again, and an empty listing
    // shows that an export left nothing in it.
    std::unique_ptr<QTemporaryDir> files;
};

void PanelToolsTest::init()
{
    files = std::make_unique<QTemporaryDir>();
}

void PanelToolsTest::cleanup()
{
    // The pointer is cleared first, because the panel goes with the rig's window. The folder is
    // removed only once the window is gone.
    panel = nullptr;
    rig.reset();
    files.reset();
}

// Builds the window from the settings, connects it and looks up its panel. The settings used here
// name a single module, so there is one aIC to find.
void PanelToolsTest::start(const QByteArray &settings)
{
    rig = std::make_unique<MonitorRig>(settings);
    bool ok = false;
    rig->connect(&ok);
    QVERIFY(ok);
    panel = rig->window().findChild<aIC *>();
    QVERIFY(panel);
}

// Sends all the values in one exchange, in list order, so that the last is the current one
// afterwards. With an empty list the exchange carries no value, which is how the tooltip before
// the first value is tested.
void PanelToolsTest::take(const QList<QByteArray> &raws)
{
    QByteArray lines;
    for (const QByteArray &raw : raws)
        lines += valueLine(raw);
    bool ok = false;
    rig->exchange(lines, &ok);
    QVERIFY(ok);
}

bool PanelToolsTest::showWindow()
{
    // show() only asks for the window; the wait lets the window system put it on the screen before
    // menus or pixels depend on it.
    rig->window().show();
    return QTest::qWaitForWindowExposed(&rig->window());
}

// As the mouse resting over the display asks for it: the display does not answer, the panel
// does.
QString PanelToolsTest::showTooltip()
{
    // The tooltip is one for the whole application, so an earlier one is told to go before a new
    // one is asked for.
    QToolTip::hideText();
    auto *display = panel->findChild<aICDisp *>();
    const QPoint at = display->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, display->mapToGlobal(at));
    // Qt passes a tooltip event that the display leaves unaccepted on to its parent widgets, which
    // is how it reaches the panel. If no tooltip is up afterwards the result is empty, and
    // tooltipRows() then gives no rows.
    QApplication::sendEvent(display, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QMenu *PanelToolsTest::openMenu()
{
    auto *display = panel->findChild<aICDisp *>();
    const QPoint at = display->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, display->mapToGlobal(at));
    // The call returns while the menu is still open, so the menu can be picked up as the active
    // popup. It stays open for the caller; null means that no menu came up or that it was not
    // exposed in time.
    QApplication::sendEvent(display, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && QTest::qWaitForWindowExposed(menu) ? menu : nullptr;
}

// Finds an action by its exact text, so the dots in a text such as "Trend…" must be the single
// ellipsis character. Null when the menu has no such action.
QAction *PanelToolsTest::menuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool PanelToolsTest::triggerWithFile(const QString &actionText, const QString &path)
{
    QMenu *menu = openMenu();
    QAction *action = menu ? menuAction(menu, actionText) : nullptr;
    if (!action)
        return false;
    // The answer is set up first, because the dialog opens inside trigger().
    chooseFile(path);
    action->trigger();
    // True says that the action was found and run, not that a file was written; the callers look
    // at the file themselves.
    return true;
}

// Only text with a comma, a quote or a line break is put in quotes, and a quote inside it is
// doubled. A space alone does not call for quotes, and empty text stays empty.
void PanelToolsTest::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("Mon 1") << QStringLiteral("Mon 1");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::newRow("quote") << QStringLiteral("say \"x\"") << QStringLiteral("\"say \"\"x\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
}

// Each field alone, and in a line that an independent reader takes apart again.
void PanelToolsTest::csvField()
{
    QFETCH(QString, text);
    QTEST(Csv::field(text), "field");
    // The second field shows that the first ends where it should: with a comma or a line break
    // left bare, the reader would not find exactly two fields in one row.
    const QString line = Csv::line({ text, QStringLiteral("x") });
    bool ok = false;
    QCOMPARE(readCsv(line.toUtf8(), &ok), (Rows { { text, QStringLiteral("x") } }));
    QVERIFY(ok);
}

void PanelToolsTest::tooltip_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QList<QByteArray>>("raws");
    QTest::addColumn<QStringList>("rows");

    // The rows for the display value, the level and the last value's time are there only once a
    // value has come.
    const QStringList heading { "Module: Mon 1", "Channel: Counter1.0" };
    QTest::newRow("before any value") << module("CT08", true) << QList<QByteArray>()
                                      << heading
            + QStringList { "Driver: Counter1, type CT08, parent panel", "Raw value: none yet",
                            "Full scale: 1000", "Connection: connected" };
    // Of the two values the later one counts: 523 / 1000 * 10 is 5.23, inside Normal's range of 0
    // to 6.
    QTest::newRow("value in a level") << module("974", false) << QList<QByteArray> { "12", "523" }
                                      << heading
            + QStringList { "Driver: Counter1, type 974, not the parent",
                            "Raw value: 523",
                            "Display value: 5.23",
                            "Full scale: 1000",
                            "Level: Normal (2)",
                            "Last value",
                            "Connection: connected" };
    // The raw text is kept as sent, while its number, 2000, gives 20 on the display. That is past
    // High's end at 12, so the level is none, with the number 0.
    QTest::newRow("value in no level, as the channel wrote it")
        << module("CT08", false) << QList<QByteArray> { "2.0e3" }
        << heading
            + QStringList { "Driver: Counter1, type CT08, not the parent",
                            "Raw value: 2.0e3",
                            "Display value: 20",
                            "Full scale: 1000",
                            "Level: none (0)",
                            "Last value",
                            "Connection: connected" };
    // Markup in a name stays text; the default full scale reads without an exponent.
    QTest::newRow("name with markup, default full scale")
        << QByteArray("ModuleNames=<b>x</b> & y\n[<b>x</b> & y]\nid=M1\ndriver=Counter1\nch=0\n")
        << QList<QByteArray>() << QStringList { "Module: <b>x</b> & y",
                                                "Channel: Counter1.0",
                                                "Driver: Counter1, no type, not the parent",
                                                "Raw value: none yet",
                                                "Full scale: 1000000",
                                                "Connection: connected" };
}

// The time of the last value changes from run to run: its row is compared by name only here.
void PanelToolsTest::tooltip()
{
    QFETCH(QByteArray, settings);
    QFETCH(QList<QByteArray>, raws);
    start(settings);
    take(raws);
    QStringList rows = tooltipRows(showTooltip());
    for (QString &row : rows) {
        if (row.startsWith(QLatin1String("Last value: ")))
            row = QStringLiteral("Last value");
    }
    QTEST(rows, "rows");
}

// A tooltip that stays shown tells of a value that comes meanwhile.
void PanelToolsTest::tooltipFollowsWhileShown()
{
    start(module("CT08", false));
    take({ "100" });
    QVERIFY(showWindow());
    QVERIFY(tooltipRows(showTooltip()).contains(QStringLiteral("Raw value: 100")));
    take({ "700" });
    // The text may change a little after the value has come, so it is polled for up to three
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        QToolTip::isVisible()
            && tooltipRows(QToolTip::text()).contains(QStringLiteral("Raw value: 700")),
        3000);
    // Takes the shared tooltip down so that it does not stay up into the next test.
    QToolTip::hideText();
}

void PanelToolsTest::menuFromTheKeyboard()
{
    start(module("CT08", false));
    QVERIFY(showWindow());
    panel->setFocus();
    // The key goes to the panel itself, not to the display that openMenu() uses. Finding
    // "Acknowledge" below shows that the popup is the panel's menu.
    QTest::keyClick(panel, Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(menuAction(menu, QStringLiteral("Acknowledge")));
    menu->close();
}

// A text built for an earlier tooltip must not be shown again: the second request has to give the
// new value with its own level and time.
void PanelToolsTest::tooltipIsCurrentWhenShown()
{
    start(module("CT08", false));
    take({ "100" });
    QVERIFY(tooltipRows(showTooltip()).contains(QStringLiteral("Raw value: 100")));

    panel->setConnectionState(QStringLiteral("connected"));
    // Read just before the value is sent. The exact comparison at the end relies on the rig's
    // clock giving the same time when the value arrives.
    const QDateTime came = rig->clock.wallTime();
    take({ "700" });
    const QStringList rows = tooltipRows(showTooltip());
    QVERIFY(rows.contains(QStringLiteral("Raw value: 700")));
    QVERIFY(rows.contains(QStringLiteral("Level: High (3)")));
    QVERIFY(rows.contains(QStringLiteral("Connection: connected")));

    const QStringList last = rows.filter(QStringLiteral("Last value: "));
    QCOMPARE(last.size(), 1);
    // The age depends on the moment the tooltip is built, so only its form is checked; the time is
    // captured and compared to the millisecond.
    static const QRegularExpression timeAndAge(
        QStringLiteral("^Last value: (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}), "
                       "\\d+\\.\\d s ago$"));
    const QRegularExpressionMatch match = timeAndAge.match(last.first());
    QVERIFY2(match.hasMatch(), qPrintable(last.first()));
    const QDateTime shown
        = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(shown, came);
}

void PanelToolsTest::levelNameBesideModuleName()
{
    start(module("CT08", false));
    auto *name = panel->findChild<QLabel *>(QStringLiteral("LevelName"));
    QVERIFY(name);
    auto *grid = panel->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    // itemAtPosition() finds an item through any cell it covers, which lets the next check tell
    // that frame_2 reaches into column 1 below this label.
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), name);
    // The display still spans the whole width under both labels.
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), panel->findChild<QFrame *>("frame_2"));

    QVERIFY(showWindow());
    // Counts the pixels with a gray value below 100 in what the label paints, so the test sees
    // whether the name is really drawn and not just set as text.
    const auto darkPixels = [name] {
        const QImage image = name->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        }
        return dark;
    };
    QCOMPARE(name->text(), QString());
    take({ "700" });
    QCOMPARE(name->text(), QStringLiteral("High"));
    QVERIFY(darkPixels() > 10);
    // 2000 gives 20 on the display, outside both levels, so the name of the earlier level must go
    // from the text and from the pixels.
    take({ "2000" });
    QCOMPARE(name->text(), QString());
    QCOMPARE(darkPixels(), 0);
}

// "Copy value" gives the text as received, leading and trailing zeros included, and not the
// display value. "Copy address" needs no value and works from the start.
void PanelToolsTest::menuCopiesValueAndAddress()
{
    start(module("CT08", false));
    QVERIFY(showWindow());

    QMenu *menu = openMenu();
    QVERIFY(menu);
    // Separators are written as a dash, so that one comparison covers the actions, their order and
    // their grouping.
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts,
             (QStringList { "Acknowledge", "Acknowledge with comment…", "Shelve…",
                            "Take out of service…", "Trend…", "-", "Copy value", "Copy address",
                            "-", "Export trace…", "Save window image…" }));
    // Before the first value there is neither a value to copy nor a trace to export.
    QVERIFY(!menuAction(menu, QStringLiteral("Copy value"))->isEnabled());
    QVERIFY(!menuAction(menu, QStringLiteral("Export trace…"))->isEnabled());
    menuAction(menu, QStringLiteral("Copy address"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Counter1.0"));
    menu->close();

    take({ "0523.50" });
    menu = openMenu();
    QVERIFY(menu);
    menuAction(menu, QStringLiteral("Copy value"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0523.50"));
    menu->close();
}

// Times between the moments before and after the values came, in order, each written with
// milliseconds and its offset from UTC.
void PanelToolsTest::exportOfAKnownTrace()
{
    start(module("CT08", false));
    const QDateTime before = rig->clock.wallTime();
    take({ "0", "250.5", "1000", "600", "-0.25e1", "2000", "551" });
    const QDateTime after = rig->clock.wallTime();

    const QString path = files->filePath(QStringLiteral("trace.csv"));
    // exportTrace() returns an empty text on success and a message on failure.
    QCOMPARE(panel->findChild<PanelTools *>()->exportTrace(path), QString());
    bool ok = false;
    const Rows rows = readCsvFile(path, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.first(),
             (QStringList { "time", "module", "channel address", "raw value", "display value",
                            "level", "level name" }));

    // 250.5 / 1000 * 10 is 2.505. Raw 600 gives exactly 6, where Normal ends and High begins, and
    // counts as High. The text -0.25e1 is -2.5 and gives -0.025, below Normal's start, so the
    // level is 0 and its name is empty.
    const Rows expected { { "0", "0", "2", "Normal" },
                          { "250.5", "2.505", "2", "Normal" },
                          { "1000", "10", "3", "High" },
                          { "600", "6", "3", "High" },
                          { "-0.25e1", "-0.025", "0", "" },
                          { "2000", "20", "0", "" },
                          // 551 / 1000 * 10 is 5.510000000000001 in binary: shown without it.
                          { "551", "5.51", "2", "Normal" } };
    const QStringList channel { "Mon 1", "Counter1.0" };
    static const QRegularExpression isoWithOffset(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}([+-]\\d\\d:\\d\\d|Z)$"));
    // Moves on with each row, so that times may be equal but must not go back.
    QDateTime previous = before.addMSecs(-1);
    for (int i = 0; i < expected.size(); ++i) {
        const QStringList &row = rows.at(i + 1);
        QCOMPARE(row.size(), 7);
        QVERIFY2(isoWithOffset.match(row.at(0)).hasMatch(), qPrintable(row.at(0)));
        const QDateTime time = QDateTime::fromString(row.at(0), Qt::ISODateWithMs);
        QVERIFY(time >= previous && time <= after);
        previous = time;
        QCOMPARE(row.mid(1, 2), channel);
        QCOMPARE(row.mid(3), expected.at(i));
    }
    // RFC 4180 in the file's bytes: lines end in CR LF, and the raw value is the text received.
    QFile file(path);
    // Read as plain bytes, without text mode, so that the line ends stay as written. The comma
    // before CR LF in the expected line belongs to the empty level name.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(",Mon 1,Counter1.0,-0.25e1,-0.025,0,\r\n"));
}

void PanelToolsTest::exportKeepsTheTracesValues()
{
    start(module("CT08", false));
    QList<QByteArray> raws;
    // The values 1 to 205 are more than the trail holds. With 6 as the first one kept, 205 - 6 + 1
    // leaves 200 rows after the header; 1 to 5 have dropped out as the oldest.
    for (int i = 1; i <= 205; ++i)
        raws.append(QByteArray::number(i));
    take(raws);
    const QString path = files->filePath(QStringLiteral("trace.csv"));
    QCOMPARE(panel->findChild<PanelTools *>()->exportTrace(path), QString());
    bool ok = false;
    const Rows rows = readCsvFile(path, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1 + ValueTrail::capacity);
    QCOMPARE(rows.at(1).at(3), QStringLiteral("6"));
    QCOMPARE(rows.last().at(3), QStringLiteral("205"));
}

void PanelToolsTest::exportThroughTheMenu()
{
    start(module("CT08", false));
    take({ "10", "20" });
    QVERIFY(showWindow());
    const QString path = files->filePath(QStringLiteral("chosen.csv"));
    QVERIFY(triggerWithFile(QStringLiteral("Export trace…"), path));

    bool ok = false;
    const Rows rows = readCsvFile(path, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).at(3), QStringLiteral("20"));
}

// The message names the file; the values and the window stay as they were.
void PanelToolsTest::unwritableExportSaysSo()
{
    start(module("CT08", false));
    take({ "10", "20" });
    QVERIFY(showWindow());

    const QString missing = files->filePath(QStringLiteral("no such folder/trace.csv"));
    QString said;
    // Set up before the action runs: trigger() goes through both the file dialog and the message,
    // and the message's text is read right after it returns.
    chooseFileAndReadMessage(missing, &said);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    menuAction(menu, QStringLiteral("Export trace…"))->trigger();
    // The dialog itself may resolve a folder that does not exist against the working folder.
    QVERIFY2(said.startsWith(QStringLiteral("Cannot write "))
                 && said.contains(QStringLiteral("no such folder/trace.csv:\n")),
             qPrintable(said));
    QVERIFY(rig->window().isVisible());
    QCOMPARE(panel->channel()->history().size(), 2);

    // A directory in the file's place cannot be replaced either; nothing is left behind.
    QCOMPARE(panel->findChild<PanelTools *>()->exportTrace(files->path()).isEmpty(), false);
    QCOMPARE(QDir(files->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Both menu actions that write a file have to behave alike on a full disk, so each runs the test
// once.
void PanelToolsTest::fullDiskSaysWhy_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("trace") << QStringLiteral("Export trace…");
    QTest::newRow("window image") << QStringLiteral("Save window image…");
}

// Onto a full disk: the message gives the system's reason, and the earlier file stays.
void PanelToolsTest::fullDiskSaysWhy()
{
    QFETCH(QString, action);
    SmallDisk disk;
    // Where no small disk can be mounted, the test is skipped with the reason rather than failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QByteArray earlier(2500, 'e');
    // Written before the disk is filled, as there would be no room afterwards. Saving over this
    // file must not cut it short before the new content is complete, or the final comparison
    // fails.
    QVERIFY(disk.write(QStringLiteral("saved"), earlier));
    QVERIFY(disk.fill());
    start(module("CT08", false));
    take({ "10", "20" });
    QVERIFY(showWindow());

    QString said;
    chooseFileAndReadMessage(disk.filePath(QStringLiteral("saved")), &said);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    menuAction(menu, action)->trigger();
    // The expected ending comes from strerror(), so it follows the system's own wording instead of
    // a fixed text.
    QVERIFY2(
        said.endsWith(QStringLiteral("saved:\n") + QString::fromLocal8Bit(std::strerror(ENOSPC))),
        qPrintable(said));
    QFile saved(disk.filePath(QStringLiteral("saved")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), earlier);
}

void PanelToolsTest::windowImageThroughTheMenu()
{
    start(module("CT08", false));
    take({ "700" });
    QVERIFY(showWindow());
    const QString path = files->filePath(QStringLiteral("window.png"));
    QVERIFY(triggerWithFile(QStringLiteral("Save window image…"), path));

    const QImage saved(path, "PNG");
    // The image covers the whole window, not just the panel whose menu saved it.
    QCOMPARE(saved.size(), rig->window().size());
    const QImage now = rig->window().grab().toImage();
    // A corner of the window's own background.
    QCOMPARE(saved.pixelColor(0, 0), now.pixelColor(0, 0));
    // The fixed colour catches a background that is wrong in both images, which the comparison
    // with a fresh grab would let pass.
    QCOMPARE(saved.pixelColor(0, 0), QColor(180, 140, 120));
}

void PanelToolsTest::windowKeys()
{
    start(module("CT08", false));
    Body &window = rig->window();
    auto *quit = window.findChild<QAction *>(QStringLiteral("actionQuit"));
    QVERIFY(quit);
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // A shortcut works only for an action that has been added to a widget; being a child object of
    // the window is not enough.
    QVERIFY(window.actions().contains(quit));

    window.show();
    window.activateWindow();
    // By default a shortcut answers only in the active window, so the keys have to wait for
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString path = files->filePath(QStringLiteral("keys.png"));
    chooseFile(path);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QImage(path, "PNG").size(), window.size());

    // The file dialog may have taken the activation, and Ctrl+Q needs the window to have it again.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

// Each row names the way that comes first; the test then uses the other one, so that both orders
// are covered.
void PanelToolsTest::trendFromThePanel_data()
{
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("double-click, then the menu") << false;
    QTest::newRow("the menu, then a double-click") << true;
}

// A double-click on the display, or "Trend…" in the menu, opens the channel's one trend; the
// other way then raises the same window.
void PanelToolsTest::trendFromThePanel()
{
    QFETCH(bool, fromTheMenu);
    start(module("CT08", false));
    take({ "100", "700" });
    QVERIFY(showWindow());
    QVERIFY(rig->window().findChildren<TrendWindow *>().isEmpty());
    // Gives false only when the menu did not open. Whether a trend came up is checked afterwards,
    // by looking for it among the window's children.
    const auto open = [this](bool byMenu) {
        if (!byMenu) {
            QTest::mouseDClick(panel->findChild<aICDisp *>(), Qt::LeftButton);
            return true;
        }
        QMenu *menu = openMenu();
        if (!menu)
            return false;
        menuAction(menu, QStringLiteral("Trend…"))->trigger();
        return true;
    };
    QVERIFY(open(fromTheMenu));
    const QList<TrendWindow *> trends = rig->window().findChildren<TrendWindow *>();
    QCOMPARE(trends.size(), 1);
    QCOMPARE(trends.first()->windowTitle(), QStringLiteral("Trend \u2014 Mon 1"));
    QVERIFY(trends.first()->isVisible());
    // Both values came before the trend was opened and must be in the kept history all the same;
    // the range from the epoch to now takes them in.
    QCOMPARE(panel->channel()->keptHistory()->rows(0, QDateTime::currentMSecsSinceEpoch()).size(),
             2);

    QVERIFY(open(!fromTheMenu));
    // The lists hold pointers, so a second trend window, or a new one in place of the first, would
    // fail here.
    QCOMPARE(rig->window().findChildren<TrendWindow *>(), trends);
}

// QTEST_MAIN makes the QApplication that the widgets, popups and clipboard need. The moc output is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(PanelToolsTest)
#include "tst_paneltools.moc"
