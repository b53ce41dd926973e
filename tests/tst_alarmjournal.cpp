/*
 * Checks an alarm journal at three levels: the text of a single event, the table model that holds
 * the events, and the dock that shows and exports them. Most cases build numbered events with
 * nthEvent, append them, and compare what comes back through the model or the written CSV with the
 * fields the same event gives for itself. The two forms differ in time and direction: the table
 * has two time columns and the newest row first, the CSV has one time column and the oldest row
 * first. Each case makes its own journal, so none depends on another having run.
 */
#include "AnswerDialog.h"
#include "CsvReader.h"
#include "alarm/AlarmJournalDock.h"
#include "files/SaveToFile.h"
#include "journal/AlarmJournal.h"

#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using Rows = QList<QStringList>;

namespace {

// The n-th event of a run: every kind of event in turn, and fields that CSV must quote.
AlarmEvent nthEvent(int n)
{
    AlarmEvent event;
    // Times rise by 1001 ms per event, so neighbours differ in both the second and the
    // millisecond; the LL suffix keeps the product in 64 bits.
    event.timeMs = 1'765'000'000'000 + n * 1001LL;
    // The moduli differ from field to field so that awkward values meet in changing combinations.
    // Event 1 has a comma and quotes in its module name and again in its comment, which also holds
    // a CR LF; event 4 has a bare line feed and a non-ASCII letter in its level name.
    event.moduleName = n % 2 ? QStringLiteral("Tank, \"north\"") : QStringLiteral("Pump 2");
    event.chAddress = QStringLiteral("Counter1.Ch%1").arg(n % 3);
    event.kind = AlarmEvent::Kind(n % 3);
    event.level = n % 5;
    event.levelName = n % 4 ? QStringLiteral("Alarm") : QStringLiteral("Hoch\nüber");
    // The raw value is the event's own number, which lets a test tell which event a row holds.
    event.raw = QString::number(n);
    event.priority = n % 5;
    event.operatorName = n % 2 ? QStringLiteral("Mia") : QString();
    event.host = QStringLiteral("desk-%1").arg(n % 2);
    event.comment = n % 3 ? QStringLiteral("pump \"B\", tripped\r\nseen on site") : QString();
    return event;
}

// Reads the row through the model's display role, as a view would, so the comparison covers what
// the user sees and not the stored event.
QStringList rowOf(const QAbstractItemModel &model, int row)
{
    QStringList fields;
    for (int column = 0; column < model.columnCount(); ++column)
        fields.append(model.index(row, column).data().toString());
    return fields;
}

QStringList headerOf(const QAbstractItemModel &model)
{
    QStringList names;
    for (int column = 0; column < model.columnCount(); ++column)
        names.append(model.headerData(column, Qt::Horizontal).toString());
    return names;
}

// The eleven CSV columns in file order. The table's list below has twelve, because date and time
// of day take the place of the single time.
const QStringList header { "time",     "module",     "channel address", "event",
                           "level",    "level name", "raw value",       "priority",
                           "operator", "host",       "comment" };
const QStringList tableHeader { "date",     "time",     "module",     "channel address",
                                "event",    "level",    "level name", "raw value",
                                "priority", "operator", "host",       "comment" };

// What the table shows of an event: its date and time of day apart, then the other fields.
QStringList shownFields(const AlarmEvent &event)
{
    // mid(1) drops the combined time from the eleven CSV fields, and the two texts put before the
    // remaining ten give the table's twelve.
    return QStringList { event.dateText(), event.clockText() } + event.csvFields().mid(1);
}

} // namespace

// The alarm journal: its rows, their order and bound, its CSV export, and its dock.
class AlarmJournalTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared; a slot ending in _data is not a test itself
    // but supplies the rows for the one named like it.
    void rowsNewestOnTop();
    void fieldsOfAnEvent_data();
    void fieldsOfAnEvent();
    void tableTimeOfAnEvent_data();
    void tableTimeOfAnEvent();
    void keepsTheNewestRows();
    void exportOldestFirst();
    void exportThroughTheAction();
    void unwritableExportSaysSo();
    void dockShowsAndHidesOnF9();
};

void AlarmJournalTest::rowsNewestOnTop()
{
    AlarmJournal journal;
    // A spy records only what is emitted after it is made, so both come before the first append.
    QSignalSpy inserted(&journal, &QAbstractItemModel::rowsInserted);
    QSignalSpy appended(&journal, &AlarmJournal::appended);
    for (int n = 0; n < 3; ++n)
        journal.append(nthEvent(n));

    QCOMPARE(journal.rowCount(), 3);
    QCOMPARE(journal.columnCount(), tableHeader.size());
    QCOMPARE(headerOf(journal), tableHeader);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(rowOf(journal, row), shownFields(nthEvent(2 - row)));
    // Each event goes in above the others, so a view keeps what it shows and only grows.
    QCOMPARE(inserted.size(), 3);
    // The arguments of rowsInserted are parent, first row and last row; 0 and 0 mean one row
    // placed at the very top.
    for (const QList<QVariant> &arguments : qAsConst(inserted)) {
        QCOMPARE(arguments.at(1).toInt(), 0);
        QCOMPARE(arguments.at(2).toInt(), 0);
    }
    QCOMPARE(appended.size(), 3);
    QCOMPARE(appended.last().first().value<AlarmEvent>().raw, QStringLiteral("2"));
}

void AlarmJournalTest::fieldsOfAnEvent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("level"); // the monitor's own rows have none
    using Kind = AlarmEvent::Kind;
    const QList<QPair<Kind, const char *>> kinds {
        { Kind::Entered, "entered" },
        { Kind::Left, "left" },
        { Kind::Acknowledged, "acknowledged" },
        { Kind::Changed, "changed" },
        { Kind::Shelved, "shelved" },
        { Kind::Unshelved, "unshelved" },
        { Kind::OutOfService, "out of service" },
        { Kind::ReturnedToService, "returned to service" },
        { Kind::FloodBegan, "flood began" },
        { Kind::FloodEnded, "flood ended" },
        { Kind::MonitorStarted, "monitor started" },
        { Kind::MonitorStopped, "monitor stopped" },
        { Kind::ConnectionLost, "connection lost" },
        { Kind::ConnectionRestored, "connection restored" },
        { Kind::Silenced, "silenced" },
    };
    // The expected text doubles as the name of the test row. The comparison relies on the order of
    // the enum: kinds declared before FloodBegan belong to a channel's alarm and show the level
    // -4, while FloodBegan and those after it leave the level empty. A new kind has to be declared
    // on the right side of that border.
    for (const auto &[kind, text] : kinds)
        QTest::newRow(text) << int(kind) << text << (kind < Kind::FloodBegan ? "-4" : "");
}

void AlarmJournalTest::fieldsOfAnEvent()
{
    QFETCH(int, kind);
    AlarmEvent event;
    // Built from local date and time, so the text expected below holds in whatever time zone the
    // test runs. The offset after the milliseconds depends on the machine, so only the start of
    // the text is compared, and parsing it back checks the instant as a whole.
    event.timeMs = QDateTime(QDate(2026, 12, 18), QTime(18, 51, 53, 102)).toMSecsSinceEpoch();
    event.moduleName = QStringLiteral("Tank");
    event.chAddress = QStringLiteral("Counter1.Ch2");
    event.kind = AlarmEvent::Kind(kind);
    event.level = -4;
    event.levelName = QStringLiteral("Alarm");
    event.raw = QStringLiteral("1.50e3");
    event.priority = 2;
    event.operatorName = QStringLiteral("Mia");
    event.host = QStringLiteral("desk-1");
    event.comment = QStringLiteral("sensor \"B\", checked");
    const QStringList fields = event.csvFields();
    QCOMPARE(fields.size(), header.size());
    // Local time, with milliseconds and the offset that held then.
    const QDateTime time = QDateTime::fromString(fields.at(0), Qt::ISODateWithMs);
    QCOMPARE(time.toMSecsSinceEpoch(), event.timeMs);
    QVERIFY2(fields.at(0).startsWith(QStringLiteral("2026-12-18T18:51:53.102")),
             qPrintable(fields.at(0)));
    QTEST(fields.at(3), "text");
    QCOMPARE(fields.mid(1, 2), QStringList({ "Tank", "Counter1.Ch2" }));
    QTEST(fields.at(4), "level");
    QCOMPARE(fields.mid(5),
             QStringList({ "Alarm", "1.50e3", "2", "Mia", "desk-1", "sensor \"B\", checked" }));
    AlarmEvent::Kind read;
    // The event text must also lead back to its kind, so no two kinds may share a text. If the
    // lookup fails, QVERIFY leaves the test before the unset variable is read.
    QVERIFY(AlarmEvent::kindOf(fields.at(3), &read));
    QCOMPARE(int(read), kind);
}

void AlarmJournalTest::tableTimeOfAnEvent_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("clock");
    // The three times cover the zero padding: single-digit month, day and hour, a midnight that
    // must still show .000, and 2 ms that must read .002.
    QTest::newRow("night") << QDateTime(QDate(2027, 1, 2), QTime(3, 12, 9, 135)) << "2027-01-02"
                           << "03:12:09.135";
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << "2026-12-31"
                              << "00:00:00.000";
    QTest::newRow("evening") << QDateTime(QDate(2026, 12, 18), QTime(18, 51, 53, 2)) << "2026-12-18"
                             << "18:51:53.002";
}

// The table shows the local date and time of day apart, the time to the millisecond and
// without the offset; the ISO 8601 time of the export is its tooltip.
void AlarmJournalTest::tableTimeOfAnEvent()
{
    QFETCH(QDateTime, time);
    AlarmEvent event = nthEvent(1);
    event.timeMs = time.toMSecsSinceEpoch();
    AlarmJournal journal;
    journal.append(event);
    const QModelIndex date = journal.index(0, AlarmJournal::Date);
    const QModelIndex clock = journal.index(0, AlarmJournal::TimeOfDay);
    QTEST(date.data().toString(), "date");
    QTEST(clock.data().toString(), "clock");
    for (const QModelIndex &cell : { date, clock })
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), event.timeText());
    QCOMPARE(journal.index(0, AlarmJournal::FirstField).data().toString(), event.moduleName);
    // Only the two time cells carry the tooltip; the first field after them has none.
    QVERIFY(!journal.index(0, AlarmJournal::FirstField).data(Qt::ToolTipRole).isValid());
}

// Beyond 10 000 rows the oldest go, one for each new one.
void AlarmJournalTest::keepsTheNewestRows()
{
    AlarmJournal journal;
    constexpr int extra = 5;
    QSignalSpy removed(&journal, &QAbstractItemModel::rowsRemoved);
    for (int n = 0; n < AlarmJournal::maxRows + extra; ++n)
        journal.append(nthEvent(n));
    QCOMPARE(journal.rowCount(), AlarmJournal::maxRows);
    // With 10 005 events appended, the top row is event 10004 and the bottom row is event 5, as
    // events 0 to 4 have gone.
    QCOMPARE(journal.eventAt(0).raw, QString::number(AlarmJournal::maxRows + extra - 1));
    QCOMPARE(journal.eventAt(AlarmJournal::maxRows - 1).raw, QString::number(extra));
    QCOMPARE(removed.size(), extra);
    // The removed row has index 10 000, one past the last row allowed. So the new event goes in
    // first, the journal briefly holds 10 001 rows, and then the bottom one is taken out. Removing
    // before inserting would report 9 999 here.
    QCOMPARE(removed.first().at(1).toInt(), AlarmJournal::maxRows);
    QCOMPARE(removed.first().at(2).toInt(), AlarmJournal::maxRows);
}

// The export holds every row, oldest first, each field as the table shows it but the time,
// which is the table's date and time of day as one ISO 8601 time.
void AlarmJournalTest::exportOldestFirst()
{
    AlarmJournal journal;
    for (int n = 0; n < 12; ++n)
        journal.append(nthEvent(n));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    // An empty string from write means success; otherwise it would differ from the expected
    // QString().
    QCOMPARE(SaveToFile::write(path, [&](QIODevice &device) { return journal.writeCsv(device); }),
             QString());

    bool ok = false;
    const Rows rows = readCsvFile(path, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), journal.rowCount() + 1);
    QCOMPARE(rows.first(), header);
    for (int i = 1; i < rows.size(); ++i) {
        // Row 0 of the file is the header, so with twelve events file row 1 pairs with table row
        // 11, the oldest, and file row 12 with table row 0.
        const QStringList shown = rowOf(journal, journal.rowCount() - i);
        QCOMPARE(rows.at(i).size(), header.size());
        QCOMPARE(rows.at(i).mid(1), shown.mid(AlarmJournal::FirstField));
        const QDateTime time = QDateTime::fromString(rows.at(i).at(0), Qt::ISODateWithMs);
        // The parsed time carries the offset written in the file, and is turned into local time
        // before it is compared with the table's two texts.
        QCOMPARE(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 shown.at(AlarmJournal::Date) + QLatin1Char(' ')
                     + shown.at(AlarmJournal::TimeOfDay));
    }
    QBuffer closed;
    // Qt warns about a write to a device that is not open. The expected message is announced
    // before the write that causes it, and the test would fail if it did not come.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!journal.writeCsv(closed));
}

void AlarmJournalTest::exportThroughTheAction()
{
    AlarmJournal journal;
    for (int n = 0; n < 4; ++n)
        journal.append(nthEvent(n));
    AlarmJournalDock dock(&journal);
    QCOMPARE(dock.exportAction()->text(), QStringLiteral("Export journal…"));
    QVERIFY(dock.exportAction()->shortcut().isEmpty());
    QVERIFY(dock.view()->actions().contains(dock.exportAction()));
    dock.show();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exported.csv"));
    // The answer to the file dialog is arranged before the trigger, and the file is read straight
    // after it, so the export has to be finished when trigger returns.
    chooseFile(path);
    dock.exportAction()->trigger();
    bool ok = false;
    const Rows rows = readCsvFile(path, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(1), nthEvent(0).csvFields());
    QCOMPARE(rows.at(4), nthEvent(3).csvFields());
}

// The message names the file and the reason; the journal stays as it was.
void AlarmJournalTest::unwritableExportSaysSo()
{
    AlarmJournal journal;
    journal.append(nthEvent(1));
    AlarmJournalDock dock(&journal);
    dock.show();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no such folder/journal.csv"));
    QString said;
    chooseFileAndReadMessage(missing, &said);
    dock.exportAction()->trigger();
    // The path must be followed by a colon and a line break, and the message must not end there,
    // which proves that some reason follows without fixing the system's wording.
    QVERIFY2(said.startsWith(QStringLiteral("Cannot write "))
                 && said.contains(QStringLiteral("no such folder/journal.csv:\n"))
                 && !said.endsWith(QStringLiteral(":\n")),
             qPrintable(said));
    QCOMPARE(journal.rowCount(), 1);
    QVERIFY(!QFileInfo::exists(missing));
}

// In a main window, F9 hides the dock and brings it back; its table shows the journal.
void AlarmJournalTest::dockShowsAndHidesOnF9()
{
    AlarmJournal journal;
    journal.append(nthEvent(7));
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    // The window owns the dock and deletes it. The journal is declared before the window and so
    // outlives both the dock and its view.
    auto *dock = new AlarmJournalDock(&journal, &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    // A shortcut works only when its action belongs to a widget, so the window is given the toggle
    // action.
    window.addAction(dock->toggleViewAction());
    window.resize(600, 400);
    window.show();
    // Key shortcuts go to the active window; without this wait the first F9 could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // QMainWindow saves and restores a dock's place by its object name, so changing the name would
    // lose stored layouts.
    QCOMPARE(dock->objectName(), QStringLiteral("alarmJournalDock"));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Alarm journal"));
    QCOMPARE(dock->view()->objectName(), QStringLiteral("alarmJournalView"));
    QCOMPARE(dock->view()->model(), &journal);
    QCOMPARE(dock->toggleViewAction()->shortcut(), QKeySequence(Qt::Key_F9));
    QVERIFY(dock->isVisible());

    QTest::keyClick(&window, Qt::Key_F9);
    QVERIFY(QTest::qWaitFor([&] { return !dock->isVisible(); }, 2000));
    QTest::keyClick(&window, Qt::Key_F9);
    QVERIFY(QTest::qWaitFor([&] { return dock->isVisible(); }, 2000));

    // The newest event is the top row of the table as drawn, its time of day in the second
    // column.
    journal.append(nthEvent(8));
    // Two pixels inside the cell's left and top edges, in viewport coordinates, so the lookup hits
    // the cell and not its border.
    const int clockX = dock->view()->columnViewportPosition(AlarmJournal::TimeOfDay) + 2;
    const QModelIndex top = dock->view()->indexAt(QPoint(clockX, 2));
    QCOMPARE(top.row(), 0);
    QCOMPARE(top.data().toString(), nthEvent(8).clockText());
}

// Widgets need a QApplication, which this macro creates. The moc file is included because the
// class with Q_OBJECT is defined in a source file.
QTEST_MAIN(AlarmJournalTest)
#include "tst_alarmjournal.moc"
