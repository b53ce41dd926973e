#include "CategoryWarnings.h"
#include "CsvReader.h"
#include "IniFile.h"
#include "journal/AlarmJournal.h"
#include "journal/AlarmJournalFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using Rows = QList<QStringList>;

namespace {

AlarmEvent eventOf(const QString &raw, AlarmEvent::Kind kind = AlarmEvent::Kind::Entered)
{
    AlarmEvent event;
    event.timeMs = QDateTime::currentMSecsSinceEpoch();
    event.moduleName = QStringLiteral("Tank, \"north\"");
    event.chAddress = QStringLiteral("Counter1.Ch1");
    event.kind = kind;
    event.level = 4;
    event.levelName = QStringLiteral("Alarm");
    event.raw = raw;
    if (kind == AlarmEvent::Kind::Acknowledged) {
        event.priority = 1;
        event.operatorName = QStringLiteral("Mia");
        event.host = QStringLiteral("desk-1");
        event.comment = QStringLiteral("valve \"V2\", stuck\nopen");
    }
    return event;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray headerLine = "time,module,channel address,event,level,level name,raw value,"
                              "priority,operator,host,comment\r\n";

} // namespace

// The journal's copy in a file: appended row by row, a header once per empty file, and
// failures that stop the file and nothing else.
class AlarmJournalFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rowsAppendedInOrder();
    void headerOncePerEmptyFile();
    void onlyWhenConfigured();
    void unwritableFileWarnsOnce_data();
    void unwritableFileWarnsOnce();
    void failedWriteLeavesNoHalfLine();
    void olderHeaderSetAside();
    void startFillsTheJournal();

private:
    QTemporaryDir dir;
    std::unique_ptr<CategoryWarnings> warnings;
};

void AlarmJournalFileTest::init()
{
    warnings.reset();
    warnings = std::make_unique<CategoryWarnings>("pelun.alarm");
}

void AlarmJournalFileTest::rowsAppendedInOrder()
{
    const QString path = dir.filePath(QStringLiteral("in-order.csv"));
    AlarmJournal journal;
    AlarmJournalFile file(path, nullptr);
    file.follow(&journal);
    const QList<AlarmEvent> events { eventOf("9.5"), eventOf("9.7", AlarmEvent::Kind::Acknowledged),
                                     eventOf("3", AlarmEvent::Kind::Left) };
    for (const AlarmEvent &event : events)
        journal.append(event);

    // Each row is in the file as soon as it is journalled, without a flush or a close.
    bool ok = false;
    const Rows rows = readCsv(contentsOf(path), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), events.size() + 1);
    QCOMPARE(rows.first(), AlarmEvent::csvHeader());
    for (int i = 0; i < events.size(); ++i)
        QCOMPARE(rows.at(i + 1), events.at(i).csvFields());
    QVERIFY(contentsOf(path).startsWith(headerLine));
    QVERIFY(file.isWriting());
    QCOMPARE(warnings->count(), 0);
    // The comment's comma, quotes and line break, quoted as RFC 4180 has it.
    QVERIFY(contentsOf(path).contains(",Mia,desk-1,\"valve \"\"V2\"\", stuck\nopen\"\r\n"));
}

// A second run appends below the first without a second header; a file emptied from
// outside (rotation) starts again with one.
void AlarmJournalFileTest::headerOncePerEmptyFile()
{
    const QString path = dir.filePath(QStringLiteral("header.csv"));
    {
        AlarmJournalFile first(path, nullptr);
        first.append(eventOf("1"));
    }
    AlarmJournalFile second(path, nullptr);
    second.append(eventOf("2"));
    QCOMPARE(contentsOf(path).count(headerLine), 1);

    QVERIFY(QFile::resize(path, 0));
    second.append(eventOf("3"));
    bool ok = false;
    const Rows rows = readCsv(contentsOf(path), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(AlarmEvent::Raw), QStringLiteral("3"));
}

void AlarmJournalFileTest::onlyWhenConfigured()
{
    AlarmJournal journal;
    const IniFile without(QByteArray("[General]\nMonitorCycle=500\n"));
    QVERIFY(!AlarmJournalFile::start(*without.open(), &journal, nullptr));

    const IniFile with("[General]\nJournal File=\"" + dir.filePath("configured, too.csv").toUtf8()
                       + "\"\n");
    std::unique_ptr<AlarmJournalFile> file(
        AlarmJournalFile::start(*with.open(), &journal, nullptr));
    QVERIFY(file);
    journal.append(eventOf("5"));
    QVERIFY(contentsOf(dir.filePath("configured, too.csv")).endsWith(",Alarm,5,,,,\r\n"));
}

void AlarmJournalFileTest::unwritableFileWarnsOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << dir.filePath(QStringLiteral("no such folder/journal.csv"))
                                    << "No such file or directory";
    QTest::newRow("full disk") << QStringLiteral("/dev/full") << "No space left on device";
}

// One warning names the file and the reason; the journal takes every row as before.
void AlarmJournalFileTest::unwritableFileWarnsOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    AlarmJournal journal;
    AlarmJournalFile file(path, nullptr);
    file.follow(&journal);
    for (int n = 0; n < 5; ++n)
        journal.append(eventOf(QString::number(n)));
    QCOMPARE(warnings->count(), 1);
    QVERIFY2(warnings->last().contains(path) && warnings->last().contains(reason),
             qPrintable(warnings->last()));
    QVERIFY(!file.isWriting());
    QCOMPARE(journal.rowCount(), 5);
}

// A write that the system takes only in part is cut back to the last whole line: here the
// file may grow by a few bytes only (RLIMIT_FSIZE), less than a row.
void AlarmJournalFileTest::failedWriteLeavesNoHalfLine()
{
    const QString path = dir.filePath(QStringLiteral("half.csv"));
    AlarmJournalFile file(path, nullptr);
    file.append(eventOf("1"));
    const QByteArray before = contentsOf(path);
    QVERIFY(!before.isEmpty());

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(before.size() + 10);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    file.append(eventOf("2"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);

    QCOMPARE(contentsOf(path), before);
    QCOMPARE(warnings->count(), 1);
    QVERIFY2(warnings->last().contains(QStringLiteral("File too large")),
             qPrintable(warnings->last()));
}

// A file with the columns of an older version is kept under its date and a new one begun,
// with one warning; a file with today's header is appended to.
void AlarmJournalFileTest::olderHeaderSetAside()
{
    const QString path = dir.filePath(QStringLiteral("older.csv"));
    const QByteArray older
        = "time,module,channel address,event,level,level name,raw value\r\n"
          "2026-12-18T03:12:09.135+01:00,Tank,Counter1.Ch1,entered,4,Alarm,9\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    const QString date = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd"));
    {
        AlarmJournalFile file(path, nullptr);
        file.append(eventOf("1"));
    }
    QCOMPARE(warnings->count(), 1);
    QVERIFY2(warnings->last().contains(QStringLiteral("older.csv")), qPrintable(warnings->last()));
    QCOMPARE(contentsOf(dir.filePath(QStringLiteral("older-%1.csv").arg(date))), older);
    QVERIFY(contentsOf(path).startsWith(headerLine));

    AlarmJournalFile again(path, nullptr);
    again.append(eventOf("2"));
    QCOMPARE(warnings->count(), 1);
    QCOMPARE(contentsOf(path).count(headerLine), 1);
    QCOMPARE(contentsOf(path).count("\r\n"), 3);
}

// A start fills the journal on screen from the file's rows, newest on top, each as it was
// written (a comment's comma, quotes and line break among them), and appends no copy of them.
void AlarmJournalFileTest::startFillsTheJournal()
{
    const QString path = dir.filePath(QStringLiteral("read back.csv"));
    const QList<AlarmEvent> events { eventOf("9.5"), eventOf("9.7", AlarmEvent::Kind::Acknowledged),
                                     eventOf("3", AlarmEvent::Kind::Left) };
    {
        AlarmJournalFile file(path, nullptr);
        for (const AlarmEvent &event : events)
            file.append(event);
    }
    const QByteArray written = contentsOf(path);
    AlarmJournal journal;
    const IniFile with("[General]\nJournal File=\"" + path.toUtf8() + "\"\n");
    std::unique_ptr<AlarmJournalFile> file(
        AlarmJournalFile::start(*with.open(), &journal, nullptr));
    QVERIFY(file);
    QCOMPARE(journal.rowCount(), events.size());
    for (int row = 0; row < events.size(); ++row)
        QCOMPARE(journal.eventAt(row).csvFields(), events.at(events.size() - 1 - row).csvFields());
    QCOMPARE(journal.eventAt(1).comment, QStringLiteral("valve \"V2\", stuck\nopen"));
    QCOMPARE(contentsOf(path), written);
}

QTEST_GUILESS_MAIN(AlarmJournalFileTest)
#include "tst_alarmjournalfile.moc"
