/*
 * Runs small ini texts through two paths and compares both with a table. One path is the reader
 * that gives the program its value, the other is the checker that lists problems in the same
 * settings. Each data function fills the rows for the test named like it, and the test opens the
 * row's text once and hands the same settings to both. A row thus pins the value used together
 * with the exact findings and their order, so a change to a bound, a default or a message's
 * wording shows up here.
 */
#include "IniFile.h"
#include "config/ConfigCheck.h"
#include "config/HistoryConfig.h"
#include "config/ModuleConfig.h"

#include <QtTest>

namespace {

// "[section] key: problem", one a finding.
QStringList findingsOf(const QSettings &settings)
{
    QStringList found;
    // The file name passed in is one letter, so name and separator take three characters, and
    // mid(3) leaves the text from the section on. A longer name would need a larger count.
    for (const ConfigFinding &finding : checkConfiguration(settings))
        found.append(formatFinding(QStringLiteral("f"), finding).mid(3));
    return found;
}

} // namespace

// The keys of the trend window: "History" in [General] and a module's "Unit", as the readers
// take them and as --check reports them.
class HistoryConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void hours_data();
    void hours();
    void unit_data();
    void unit();
};

void HistoryConfigTest::hours_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("hours");
    QTest::addColumn<QStringList>("findings");

    QTest::newRow("missing: 12 hours") << QByteArray() << 12 << QStringList();
    QTest::newRow("as written") << QByteArray("[General]\nHistory=36\n") << 36 << QStringList();
    // 168 is the largest value taken without a finding, and 1 in the next row the smallest.
    QTest::newRow("the bounds") << QByteArray("[General]\nHistory=168\n") << 168 << QStringList();
    QTest::newRow("one hour") << QByteArray("[General]\nHistory=1\n") << 1 << QStringList();
    QTest::newRow("zero") << QByteArray("[General]\nHistory=0\n") << 1
                          << QStringList {
                                 "[General] History: 0 hours is no history; keeps 1 hour"
                             };
    QTest::newRow("negative") << QByteArray("[General]\nHistory=-4\n") << 1
                              << QStringList {
                                     "[General] History: -4 hours is no history; keeps 1 hour"
                                 };
    QTest::newRow("absurd")
        << QByteArray("[General]\nHistory=12000\n") << 168
        << QStringList {
               "[General] History: 12000 hours is more than the 168 (a week) a history keeps; "
               "keeps 168"
           };
    // Two findings for one line: the text first reads as 0, then 0 is raised to 1. The fallback is
    // therefore 1 hour, not the 12 of a missing key.
    QTest::newRow("not a number")
        << QByteArray("[General]\nHistory=a day\n") << 1
        << QStringList { "[General] History: 'a day' is not a whole number; reads as 0",
                         "[General] History: 0 hours is no history; keeps 1 hour" };
    // The 2 is ignored, so the default of 12 stands.
    QTest::newRow("in a module's section it is not read")
        << QByteArray("[General]\nModuleNames=M\n[M]\ndriver=d\nch=c\nparent=1\nHistory=2\n") << 12
        << QStringList { "[M] History: not read in this section; it belongs in [General]" };
}

void HistoryConfigTest::hours()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, findings);
    const IniFile file(ini);
    const auto settings = file.open();
    QTEST(HistoryConfig::readHours(*settings), "hours");
    QCOMPARE(findingsOf(*settings), findings);
}

void HistoryConfigTest::unit_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("findings");

    // Ends inside [M] with a newline, so a key appended by a row belongs to the module.
    const QByteArray module("[General]\nModuleNames=M\n[M]\ndriver=d\nch=c\nparent=1\n");
    QTest::newRow("missing: no unit") << module << QString() << QStringList();
    QTest::newRow("as written") << module + "Unit=counts/s\n"
                                << "counts/s" << QStringList();
    // The bytes C2 B5 are µ in UTF-8. The second escape ends at S because that is no hex digit; a
    // letter from a to f there would be taken into it.
    QTest::newRow("UTF-8") << module + "Unit=\xc2\xb5Sv/h\n"
                           << QString::fromUtf8("µSv/h") << QStringList();
    QTest::newRow("a comma makes it a list")
        << module + "Unit=counts, s\n"
        << QString()
        << QStringList { "[M] Unit: 'counts, s' holds a comma, so it is a list; reads as '' (put "
                         "the value in double quotes)" };
    // Opens [General] a second time, since an appended line would otherwise land in [M].
    QTest::newRow("not a General key")
        << module + "[General]\nUnit=cps\n"
        << QString()
        << QStringList { "[General] Unit: not read in this section; it belongs in a module's "
                         "section" };
}

void HistoryConfigTest::unit()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, findings);
    const IniFile file(ini);
    const auto settings = file.open();
    QTEST(readModuleConfig(*settings, QStringLiteral("M"), 0).unit, "unit");
    QCOMPARE(findingsOf(*settings), findings);
}

QTEST_MAIN(HistoryConfigTest)
#include "tst_historyconfig.moc"
