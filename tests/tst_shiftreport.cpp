/*
 * Starts the pelun program in a temporary folder that holds a configuration and a journal, and
 * judges it by its exit status, its output and the report it leaves. The folder must be filled
 * before run(), which starts the program there and waits for its end. The report is then reduced
 * to plain words and searched for the expected fields in order, or its chart is decoded and
 * measured by pixel. Runs that must fail are checked for their message and for leaving no report
 * behind.
 */
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// A morning shift's journal as the monitor writes it, with its priorities, operators, the
// monitor's own rows and shelving.
const QByteArray journal
    = "time,module,channel address,event,level,level name,raw value,priority,operator,host,"
      "comment\r\n"
      "2026-12-18T05:50:00.000Z,Pump A,3.1,entered,2,High,90,1,,plant1,\r\n"
      "2026-12-18T06:00:00.000Z,,,monitor started,0,,,,,plant1,\r\n"
      "2026-12-18T06:05:00.000Z,Pump A,3.1,acknowledged,2,High,90,1,alice,plant1,\r\n"
      "2026-12-18T06:10:00.000Z,Tank B,2.0,entered,1,Low,5,2,,plant1,\r\n"
      "2026-12-18T06:10:20.000Z,Tank B,2.0,left,0,Normal,15,2,,plant1,\r\n"
      "2026-12-18T06:10:30.000Z,Tank B,2.0,entered,1,Low,4,2,,plant1,\r\n"
      "2026-12-18T06:10:40.000Z,Tank B,2.0,left,0,Normal,15,2,,plant1,\r\n"
      "2026-12-18T06:10:50.000Z,Tank B,2.0,entered,1,Low,4,2,,plant1,\r\n"
      "2026-12-18T06:11:50.000Z,Tank B,2.0,acknowledged,1,Low,4,2,bob,plant1,\r\n"
      "2026-12-18T07:00:00.000Z,,,flood began,0,,,,,plant1,\r\n"
      "2026-12-18T07:02:30.000Z,,,flood ended,0,,,,,plant1,\r\n"
      "2026-12-18T07:30:00.000Z,,,connection lost,0,,,,,plant1,\r\n"
      "2026-12-18T07:35:00.000Z,,,connection restored,0,,,,,plant1,\r\n"
      "2026-12-18T08:00:00.000Z,Valve C,1.4,shelved,0,,,3,alice,plant1,\"repair, until Monday\"\r\n"
      "2026-12-18T08:20:00.000Z,Fan D,4.2,entered,3,Very high,99,1,,plant1,\r\n"
      "2026-12-18T08:30:00.000Z,,,monitor stopped,0,,,,,plant1,\r\n"
      "2026-12-18T08:32:00.000Z,,,monitor started,0,,,,,plant1,\r\n"
      "2026-12-18T09:10:00.000Z,Fan D,4.2,left,0,Normal,10,1,,plant1,\r\n";

// The same kind of shift in a journal of the first seven columns.
const QByteArray oldJournal = "time,module,channel address,event,level,level name,raw value\r\n"
                              "2026-12-18T06:10:00.000Z,Tank B,2.0,entered,1,Low,5\r\n"
                              "2026-12-18T06:12:00.000Z,Tank B,2.0,acknowledged,1,Low,5\r\n"
                              "2026-12-18T07:40:00.000Z,Pump A,3.1,entered,2,High,90\r\n";

// A relative name, which works because run() makes the test's folder the working directory. The
// report prints the name as it is written here.
const QByteArray config = "[General]\nJournal File=journal.csv\n";
// Local times without a zone, which match the journal's UTC times because run() sets TZ to UTC.
// Pump A's entry at 05:50 and Fan D's leaving at 09:10 lie outside the period, yet the first still
// counts for acknowledgement and the second must not clear the alarm.
const QStringList period { QStringLiteral("2026-12-18T06:00"), QStringLiteral("2026-12-18T09:00") };

// The status stays -1 when the program did not start, hung or crashed, so it cannot pass for one
// of the exit codes 0, 1 and 2 that the tests expect.
struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

// The QVERIFY2 and QCOMPARE here return from this helper alone: the test is marked as failed, but
// the calling function goes on with its next line. The file is closed when the QFile goes out of
// scope, so its bytes are on disk before run() starts the program.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The program as a tool that needs no display: no platform named, an X display that does not
// exist (reaching for it would end the program), no Wayland display; the times in UTC.
Outcome run(const QString &workDir, const QStringList &arguments)
{
    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":pelun-no-such-display"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // With WAYLAND_DISPLAY unset, a Wayland client still tries the default socket name in this
    // directory. Pointing it at the test's folder, which has no such socket, keeps the desktop of
    // whoever runs the test out of reach.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), workDir);
    pelun.setProcessEnvironment(environment);
    pelun.setWorkingDirectory(workDir);
    pelun.start(QStringLiteral(PELUN_BINARY), arguments);
    Outcome outcome;
    // This is also false when the program could not be started. After kill(), the second wait lets
    // the process end before its QProcess is destroyed; the outcome then goes back with empty
    // texts and status -1.
    if (!pelun.waitForFinished(30000)) {
        pelun.kill();
        pelun.waitForFinished(5000);
        return outcome;
    }
    // After a crash the exit code means nothing, so it is left out.
    if (pelun.exitStatus() == QProcess::NormalExit)
        outcome.status = pelun.exitCode();
    // Trimming drops the final newline, so the tests can compare whole messages. The two streams
    // stay apart, as a report's success line belongs on standard output and errors on the other.
    outcome.out = QString::fromLocal8Bit(pelun.readAllStandardOutput()).trimmed();
    outcome.err = QString::fromLocal8Bit(pelun.readAllStandardError()).trimmed();
    return outcome;
}

// The report's words as one line: ligatures ("ﬂ") taken apart, line breaks as spaces.
QString wordsOf(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

// The "-" makes pdftotext write to standard output instead of a file beside the PDF. A failure
// gives an empty text, and the search in fields() then stops at its first field.
QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Going through QTextDocument drops the tags and decodes the entities, so the HTML can be held
// against the same list of words as the PDF.
QString htmlText(const QByteArray &html)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return document.toPlainText();
}

} // namespace

// pelun --shift-report as the shift's supervisor runs it: the report's fields, in their order,
// read back from the PDF with pdftotext and from the HTML, and the errors that end it.
class ShiftReportTest : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void htmlHoldsItsChart();
    void defaultNameIsStamped();
    void errors_data();
    void errors();
};

void ShiftReportTest::fields_data()
{
    QTest::addColumn<QByteArray>("journalText");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected"); // in this order

    // Worked out from the journal above. Pump A waited from 05:50 to 06:05, 900 s, and Tank B from
    // its first entry at 06:10:00 to 06:11:50, 110 s; the median of two is their mean, 505 s or 8
    // min 25 s. Tank B's three entries lie within 50 s, so it chatters, and it stands since the
    // last of them, 06:10:50. Fan D's entry is the one in the 08:00 hour.
    const QStringList fields {
        "Shift report",
        "Period: 2026-12-18 06:00:00 to 2026-12-18 09:00:00",
        "Journal: journal.csv",
        "Operators: alice, bob",
        "Alarms per priority",
        "Alarms entered: 4",
        "Priority 1: 1",
        "Priority 2: 3",
        "Alarms per hour",
        "2026-12-18 06:00: 3",
        "2026-12-18 07:00: 0",
        "2026-12-18 08:00: 1",
        "Bad actors",
        "Tank B (2.0): 3 alarms",
        "Fan D (4.2): 1 alarm",
        "Acknowledgement",
        "Acknowledged: 2",
        "Median time to acknowledge: 8 min 25 s",
        "Longest time to acknowledge: 15 min 00 s",
        "Floods",
        "Flood from 2026-12-18 07:00:00 to 2026-12-18 07:02:30 (2 min 30 s)",
        "Chattering channels",
        "Tank B (2.0): 3 alarms within 60 s, 3 in the period",
        "Standing at the end",
        "Fan D (4.2): Very high, priority 1, unacknowledged since 2026-12-18 08:20:00",
        "Pump A (3.1): High, priority 1, acknowledged since 2026-12-18 05:50:00",
        "Tank B (2.0): Low, priority 2, acknowledged since 2026-12-18 06:10:50",
        "Shelved at the end",
        "Valve C (1.4): priority 3, shelved since 2026-12-18 08:00:00, reason: repair, until "
        "Monday",
        "Monitor outages",
        "Connection lost from 2026-12-18 07:30:00 to 2026-12-18 07:35:00 (5 min 00 s)",
        "Monitor stopped from 2026-12-18 08:30:00 to 2026-12-18 08:32:00 (2 min 00 s)",
    };
    QTest::newRow("PDF") << journal << "report.pdf" << fields;
    QTest::newRow("HTML") << journal << "report.html" << fields;
    // What the seven columns cannot tell must read as unknown, not as none: floods, shelving and
    // outages are unknown. Chattering comes from the entries alone, so there the report can say
    // that none was found. The list leaves some lines of the report out, which the search in
    // fields() allows.
    QTest::newRow("a journal without priorities, as PDF")
        << oldJournal << "old.pdf"
        << QStringList {
               "Operators: unknown (the journal records no operators)",
               "Alarms entered: 2",
               "Priority unknown (the journal records no priorities): 2",
               "2026-12-18 06:00: 1",
               "2026-12-18 07:00: 1",
               "2026-12-18 08:00: 0",
               "Acknowledged: 1",
               "Median time to acknowledge: 2 min 00 s",
               "Floods",
               "unknown (the journal records no floods)",
               "Chattering channels",
               "No chattering channels.",
               "Standing at the end",
               "Pump A (3.1): High, unacknowledged since 2026-12-18 07:40:00",
               "Tank B (2.0): Low, acknowledged since 2026-12-18 06:10:00",
               "Shelved at the end",
               "unknown (the journal records no shelving)",
               "Monitor outages",
               "unknown (the journal records no outages)",
           };
}

void ShiftReportTest::fields()
{
    QFETCH(QByteArray, journalText);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    const bool pdf = output.endsWith(QStringLiteral(".pdf"));
    // Skips the PDF rows alone; the HTML row needs no outside tool and still runs.
    if (pdf && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (Debian's poppler-utils: scripts/setup report)");

    const QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Pelun.ini")), config);
    writeFile(dir.filePath(QStringLiteral("journal.csv")), journalText);
    const Outcome outcome = run(dir.path(),
                                QStringList { "--shift-report" } + period
                                    + QStringList { "-c", "Pelun.ini", "-o", output });
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.out, QStringLiteral("pelun: shift report written to ") + output);

    QFile file(dir.filePath(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (pdf)
        QVERIFY(bytes.startsWith("%PDF-"));
    const QString words = wordsOf(pdf ? pdfText(file.fileName()) : htmlText(bytes));
    // Each search starts behind the previous hit, which is what proves the order. Were Tank B's
    // line missing under the bad actors, "Tank B (2.0): 3 alarms" would be found further down
    // among the chattering channels, and the next field, "Fan D (4.2): 1 alarm", would then fail
    // from there.
    int from = 0;
    for (const QString &field : expected) {
        const int found = words.indexOf(field, from);
        QVERIFY2(found >= 0,
                 qPrintable(
                     QStringLiteral("'%1' not found in order in: %2").arg(field, words.mid(from))));
        from = found + field.size();
    }
}

// The HTML file stands alone: its one image is the chart itself, and it names no other file or
// site.
void ShiftReportTest::htmlHoldsItsChart()
{
    const QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Pelun.ini")), config);
    writeFile(dir.filePath(QStringLiteral("journal.csv")), journal);
    // There is no -c here, so the program has to find Pelun.ini in its working directory by
    // itself.
    const Outcome outcome
        = run(dir.path(),
              QStringList { "--shift-report" } + period + QStringList { "-o", "report.html" });
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QFile file(dir.filePath(QStringLiteral("report.html")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Both attributes are collected, so a linked style sheet or page would raise the count above
    // one just as a second image would.
    const QRegularExpression sources(QStringLiteral("(src|href)=\"([^\"]*)\""));
    QStringList found;
    for (auto match = sources.globalMatch(html); match.hasNext();)
        found << match.next().captured(2);
    QCOMPARE(found.size(), 1);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    QVERIFY(found.first().startsWith(prefix));
    const QImage chart = QImage::fromData(
        QByteArray::fromBase64(found.first().mid(prefix.size()).toLatin1()), "PNG");
    QVERIFY(!chart.isNull());
    // Low across the chart: the bars of the first hour (3 alarms) and of the third (1), with
    // the empty second hour between them.
    const QColor bar(0xc0, 0x39, 0x2b);
    // The scan joins neighbouring columns into one bar. Coloured columns 50, 51, 52 and 120, for
    // example, give {50, 52} and {120, 120}. A bar is known by its exact colour, so a change of
    // that colour in the report has to be made here too.
    QVector<QPair<int, int>> bars; // first and last column of each
    // Forty pixels above the bottom edge, a height that both the bar of 3 and the bar of 1 must
    // cross.
    const int row = chart.height() - 40;
    for (int x = 0; x < chart.width(); ++x) {
        if (chart.pixelColor(x, row) != bar)
            continue;
        if (!bars.isEmpty() && bars.last().second == x - 1)
            bars.last().second = x;
        else
            bars.append({ x, x });
    }
    QCOMPARE(bars.size(), 2);
    // The distance from the first to the last column, one less than the number of columns: a bar
    // from 10 to 14 gives 4.
    const int width = bars.first().second - bars.first().first;
    QCOMPARE(bars.last().second - bars.last().first, width);
    // The gap must be wider than a bar, which holds the place of the empty hour open. Bars drawn
    // for the hours with alarms alone could stand side by side.
    QVERIFY(bars.last().first - bars.first().second > width);
    // Higher up, only the first hour's.
    int high = 0;
    for (int x = 0; x < chart.width(); ++x)
        high += chart.pixelColor(x, 40) == bar ? 1 : 0;
    // One row is counted, so the sum is the number of columns in the tall bar, hence the 1 added
    // to the distance. More would mean that the bar for a single alarm reaches up here as well.
    QCOMPARE(high, width + 1);
}

// Without -o the program picks the name. The digits differ from run to run, so their pattern is
// checked, and the printed name must be that of the one file found. Hyphens stand in the clock
// part where colons would be usual.
void ShiftReportTest::defaultNameIsStamped()
{
    const QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Pelun.ini")), config);
    writeFile(dir.filePath(QStringLiteral("journal.csv")), journal);
    const Outcome outcome = run(dir.path(), QStringList { "--shift-report" } + period);
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    const QStringList reports
        = QDir(dir.path()).entryList({ QStringLiteral("shift report *.pdf") }, QDir::Files);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^shift report \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.pdf$"))
                 .match(reports.first())
                 .hasMatch(),
             qPrintable(reports.first()));
    QCOMPARE(outcome.out, QStringLiteral("pelun: shift report written to ") + reports.first());
}

// Status 1 goes with a file that cannot be used, status 2 with wrong arguments. An empty text in
// the first two columns means that the file is not written at all, so a row here cannot ask for a
// file that exists but is empty.
void ShiftReportTest::errors_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("journalText"); // journal.csv; none when empty
    QTest::addColumn<QStringList>("arguments"); // after --shift-report
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the last line of standard error

    // This message takes two lines, which works because errors() compares the end of standard
    // error and not a single line.
    const QString badPeriod = QStringLiteral(
        "pelun: --shift-report needs FROM and TO, local times as yyyy-MM-ddTHH:mm, TO after "
        "FROM\nTry 'pelun --help' for more information.");
    QTest::newRow("missing journal")
        << config << QByteArray() << period << 1
        << "pelun: cannot read journal file 'journal.csv': No such file or directory";
    QTest::newRow("not a journal")
        << config << QByteArray("time,module,channel address,raw value\r\n") << period << 1
        << "pelun: cannot read journal file 'journal.csv': its first line names no \"time\" "
           "and \"event\" columns: not an alarm journal";
    // The journal is there under its usual name, yet the program must not pick it up unless the
    // configuration names it.
    QTest::newRow("no journal configured")
        << QByteArray("[General]\nKovra IP=127.0.0.1\n") << journal << period << 1
        << "pelun: configuration file 'Pelun.ini' names no \"Journal File\"";
    QTest::newRow("missing configuration")
        << QByteArray() << journal << QStringList(period) + QStringList { "-c", "none.ini" } << 1
        << "pelun: cannot read configuration file 'none.ini': No such file or directory";
    // After the one time, the next word on the command line is "-o", which must not be taken for
    // TO.
    QTest::newRow("one time only")
        << config << journal << QStringList { period.first() } << 2 << badPeriod;
    QTest::newRow("a time with seconds")
        << config << journal << QStringList { "2026-12-18T06:00:00", period.last() } << 2
        << badPeriod;
    QTest::newRow("TO before FROM")
        << config << journal << QStringList { period.last(), period.first() } << 2 << badPeriod;
}

void ShiftReportTest::errors()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, journalText);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QTemporaryDir dir;
    if (!ini.isEmpty())
        writeFile(dir.filePath(QStringLiteral("Pelun.ini")), ini);
    if (!journalText.isEmpty())
        writeFile(dir.filePath(QStringLiteral("journal.csv")), journalText);
    const Outcome outcome = run(
        dir.path(), QStringList { "--shift-report" } + arguments + QStringList { "-o", "r.pdf" });
    QCOMPARE(outcome.status, status);
    // Comparing the end leaves room for other lines before the message, such as warnings from Qt.
    QVERIFY2(outcome.err.endsWith(message), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
    // A failed run must not leave an empty or half-written report that could be taken for a real
    // one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("r.pdf"))));
}

// QTextDocument and QImage are used in this process and belong to Qt's GUI module, so the test has
// a full application object, unlike the program it starts.
QTEST_MAIN(ShiftReportTest)
#include "tst_shiftreport.moc"
