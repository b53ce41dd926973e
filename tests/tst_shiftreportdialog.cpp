/*
 * Drives the shift report dialog through the window's menu as a user would and reads back what was
 * written or said. Each test starts from a fresh configuration made by init(), opens a Monitor on
 * it, arranges the answers to the coming dialogs and then triggers the action. The answers must be
 * arranged first, because the tests expect everything to be over when trigger() returns. One test
 * follows a report to its figures, the other a journal that has vanished.
 */
#include "AnswerDialog.h"
#include "IniFile.h"
#include "Monitor.h"
#include "app/ShiftReportDialog.h"
#include "channel/AlarmEvent.h"
#include "files/Csv.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTextDocument>
#include <QtTest>

namespace {

// The text is read as local time, as are the times set in the dialog, so the tests hold in
// whatever zone they run.
qint64 localMs(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toMSecsSinceEpoch();
}

// Each line is for the same channel, so an acknowledgement belongs to the entry before it. Fields
// after the raw value are left out.
QByteArray journalLine(const QString &time, const QString &event)
{
    return Csv::line({ Csv::time(localMs(time)), QStringLiteral("Pump"), QStringLiteral("3.1"),
                       event, QStringLiteral("2"), QStringLiteral("High"), QStringLiteral("90") })
        .toUtf8();
}

// Sets the period in the next shift report dialog and accepts it; `then` answers what the
// dialog opens from there, and the dialog is closed after it when it is still open.
void answerPeriod(const QString &from, const QString &to, const std::function<void()> &then)
{
    // The lambda holds copies of the texts and of `then`, since it runs after answerPeriod() has
    // returned.
    answerNextDialog<ShiftReportDialog>([from, to, then](ShiftReportDialog *dialog) {
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
        dialog->findChild<QDateTimeEdit *>(QStringLiteral("shiftReportFrom"))
            ->setDateTime(QDateTime::fromString(from, format));
        dialog->findChild<QDateTimeEdit *>(QStringLiteral("shiftReportTo"))
            ->setDateTime(QDateTime::fromString(to, format));
        // This has to come before accept(): the dialogs that accept() opens need their answer
        // waiting for them.
        then();
        dialog->accept();
        // Closing a dialog that is still open lets the triggered action come to its end, so that
        // the test can go on.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

// "Shift report…" in the window's Alarms menu: the period asked for, the file chosen, the
// report of the configured journal written, and what goes wrong said in a box.
class ShiftReportDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesTheConfiguredJournalsReport();
    void missingJournalIsSaid();

private:
    QAction *menuAction(Body &window) const;

    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<IniFile> config;
    QString journal;
};

// Qt Test calls this before each test function. Port 0 lets the system choose a free port, which
// is why the server must listen before the configuration is written. No journal is written here; a
// test that needs one with rows adds it before opening the Monitor.
void ShiftReportDialogTest::init()
{
    server = std::make_unique<QTcpServer>();
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    config = std::make_unique<IniFile>(QByteArray());
    journal = config->folder() + QStringLiteral("/journal.csv");
    // writeBeside() gives back the whole path, and chopped(4) below takes ".key" off again, as the
    // configuration names the key without it.
    const QString keyBase = config->writeBeside(QStringLiteral("Pelun.key"), "key0 key1\n");
    config->writeBeside(QStringLiteral("Pelun.ini"),
                        "[General]\nKovra IP=127.0.0.1\nKovra Port="
                            + QByteArray::number(server->serverPort())
                            + "\nKey File=" + keyBase.chopped(4).toUtf8()
                            + "\nJournal File=" + journal.toUtf8() + "\n");
}

// Finds the action by its visible texts, the "&" of the menu's shortcut included, so a change of
// wording must be made here too. Gives null when there is no such entry.
QAction *ShiftReportDialogTest::menuAction(Body &window) const
{
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("&Alarms"))
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == QStringLiteral("Shift report…"))
                return action;
        }
    }
    return nullptr;
}

void ShiftReportDialogTest::writesTheConfiguredJournalsReport()
{
    // The first pair lies before the period and took one minute, the second lies in it and took
    // two. Were both counted, the report would show 2 alarms and a median of 1 min 30 s instead of
    // 1 and 2 min 00 s.
    config->writeBeside(
        QStringLiteral("journal.csv"),
        Csv::line(AlarmEvent::csvHeader()).toUtf8()
            + journalLine(QStringLiteral("2026-12-18 05:00:00"), QStringLiteral("entered"))
            + journalLine(QStringLiteral("2026-12-18 05:01:00"), QStringLiteral("acknowledged"))
            + journalLine(QStringLiteral("2026-12-18 06:30:00"), QStringLiteral("entered"))
            + journalLine(QStringLiteral("2026-12-18 06:32:00"), QStringLiteral("acknowledged")));
    Monitor monitor(config->path());
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    QAction *action = menuAction(*monitor.window);
    QVERIFY(action);

    const QString report = config->folder() + QStringLiteral("/report.html");
    answerPeriod(QStringLiteral("2026-12-18 06:00"), QStringLiteral("2026-12-18 07:00"),
                 [report] { chooseFile(report); });
    action->trigger();

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    const QString text = document.toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Period: 2026-12-18 06:00:00 to 2026-12-18 07:00:00")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Journal: ") + journal));
    QVERIFY(text.contains(QStringLiteral("Alarms entered: 1")));
    QVERIFY(text.contains(QStringLiteral("Median time to acknowledge: 2 min 00 s")));
}

void ShiftReportDialogTest::missingJournalIsSaid()
{
    Monitor monitor(config->path());
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    // The journal has gone since the monitor opened it.
    QVERIFY(QFile::remove(journal));
    const QString report = config->folder() + QStringLiteral("/report.pdf");
    // Filled through the reference in the lambda while trigger() runs, so it must outlive that
    // call.
    QString said;
    answerPeriod(QStringLiteral("2026-12-18 06:00"), QStringLiteral("2026-12-18 07:00"),
                 [report, &said] { chooseFileAndReadMessage(report, &said); });
    menuAction(*monitor.window)->trigger();
    QCOMPARE(
        said,
        QStringLiteral("cannot read journal file '%1': No such file or directory").arg(journal));
    QVERIFY(!QFile::exists(report));
}

QTEST_MAIN(ShiftReportDialogTest)
#include "tst_shiftreportdialog.moc"
