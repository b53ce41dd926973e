/*
 * Checks the figures of a shift by parsing small journals into JournalRows and handing them to
 * ShiftStatistics::of() for 06:00 to 09:00. A row of figures_data() gives the journal in short
 * form, the name of one figure and the text expected for it. journal() expands the short form to
 * CSV, and described() turns the named figure back into text, so a new rule usually takes just
 * another row. Two further tests look at the parser alone: columns in another order, and input
 * that is no alarm journal.
 */
#include "report/JournalRows.h"
#include "report/ShiftStatistics.h"

#include <QDateTime>
#include <QtTest>

#include <functional>

namespace {

const QByteArray newHeader = "time,module,channel address,event,level,level name,raw value,"
                             "priority,operator,host,comment\r\n";
const QByteArray oldHeader = "time,module,channel address,event,level,level name,raw value\r\n";

// The period of every row: 06:00 up to 09:00 UTC.
qint64 at(const QString &clock)
{
    // The trailing Z makes this UTC, the same as in the rows that journal() writes, so the results
    // do not depend on the machine's zone.
    return QDateTime::fromString(QStringLiteral("2026-12-18T") + clock + QLatin1Char('Z'),
                                 Qt::ISODate)
        .toMSecsSinceEpoch();
}

// The date is dropped, so an expected text cannot tell one day from another; the rows here share a
// single day.
QString clockOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("HH:mm:ss"));
}

// "HH:mm:ss|module|event|level name|priority|operator|comment" (the fields after the event
// may be left out) as a journal line of the header's kind; the address is the module's.
QByteArray journal(const QStringList &rows, bool old)
{
    // The row "06:12:00|A|shelved||1|bob|pump, swapped" becomes
    // 2026-12-18T06:12:00.000Z,A,a.1,shelved,1,,7,1,bob,plant,"pump, swapped" under the new
    // header. Level 1, raw value 7 and the host are the same in each row.
    QByteArray text = old ? oldHeader : newHeader;
    for (const QString &row : rows) {
        // value() gives an empty text past the end of the list, which is what allows a row to stop
        // after its event.
        const QStringList f = row.split(QLatin1Char('|'));
        const QString module = f.value(1);
        QStringList fields { QStringLiteral("2026-12-18T%1.000Z").arg(f.value(0)),
                             module,
                             module.isEmpty() ? QString() : module.toLower() + QStringLiteral(".1"),
                             f.value(2),
                             QStringLiteral("1"),
                             f.value(3),
                             QStringLiteral("7") };
        if (!old)
            fields << f.value(4) << f.value(5) << QStringLiteral("plant") << f.value(6);
        // Quotes are put around a field with a comma, but a quote inside a field is not doubled,
        // so the rows must not contain any.
        for (QString &field : fields) {
            if (field.contains(QLatin1Char(',')))
                field = QLatin1Char('"') + field + QLatin1Char('"');
        }
        text += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return text;
}

using Describe = std::function<QString(const ShiftStatistics &)>;

// A span that has not ended shows "open" in place of its end, and its endMs is not read.
QString spans(const QVector<ShiftStatistics::Span> &list)
{
    QStringList texts;
    for (const ShiftStatistics::Span &each : list)
        texts << QStringLiteral("%1 %2-%3")
                     .arg(each.what, clockOf(each.beginMs),
                          each.open ? QStringLiteral("open") : clockOf(each.endMs));
    return texts.join(QStringLiteral(", "));
}

QString held(const QVector<ShiftStatistics::Held> &list)
{
    QStringList texts;
    // Without a reason the pattern would end in a blank, which trimmed() removes. The texts go
    // into a single arg() call, so a percent sign in a reason is not taken for a place marker.
    for (const ShiftStatistics::Held &each : list)
        texts << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(each.module, each.state, clockOf(each.sinceMs), each.priority,
                          each.reason)
                     .trimmed();
    return texts.join(QStringLiteral(", "));
}

// Writes two counts for each channel, count and then entered. They differ for chattering, where
// "3/4" means 3 entries close together out of 4 in the period; for the bad actors the expected
// texts have them equal.
QString channels(const QVector<ShiftStatistics::Channel> &list)
{
    QStringList texts;
    for (const ShiftStatistics::Channel &each : list)
        texts << QStringLiteral("%1 %2/%3").arg(each.module).arg(each.count).arg(each.entered);
    return texts.join(QStringLiteral(", "));
}

// Links the figure names used in figures_data() to the code that writes them out. The map is built
// on the first call and kept, so a figure that is to be tested needs an entry here first.
const QMap<QString, Describe> &described()
{
    static const QMap<QString, Describe> map {
        { QStringLiteral("entered"),
          [](const ShiftStatistics &s) { return QString::number(s.entered); } },
        { QStringLiteral("per hour"),
          [](const ShiftStatistics &s) {
              QStringList counts;
              for (int count : s.perHour)
                  counts << QString::number(count);
              return counts.join(QLatin1Char(','));
          } },
        { QStringLiteral("per priority"),
          [](const ShiftStatistics &s) {
              QStringList texts;
              for (const auto &[priority, count] : s.perPriority)
                  texts << QStringLiteral("%1=%2")
                               .arg(priority.isEmpty() ? QStringLiteral("?") : priority)
                               .arg(count);
              return QStringLiteral("%1 %2").arg(s.prioritiesKnown ? QStringLiteral("known")
                                                                   : QStringLiteral("unknown"),
                                                 texts.join(QLatin1Char(';')));
          } },
        { QStringLiteral("operators"),
          [](const ShiftStatistics &s) {
              return s.operatorsKnown ? s.operators.join(QStringLiteral(", "))
                                      : QStringLiteral("unknown");
          } },
        { QStringLiteral("bad actors"),
          [](const ShiftStatistics &s) { return channels(s.badActors); } },
        { QStringLiteral("acknowledgement"),
          [](const ShiftStatistics &s) {
              return QStringLiteral("%1 median %2 longest %3")
                  .arg(s.acknowledged)
                  .arg(s.medianAcknowledgeMs / 1000)
                  .arg(s.longestAcknowledgeMs / 1000);
          } },
        { QStringLiteral("chattering"),
          [](const ShiftStatistics &s) { return channels(s.chattering); } },
        { QStringLiteral("floods"),
          [](const ShiftStatistics &s) {
              // The word goes in front of the list, so an unknown figure without floods reads
              // "unknown " with a blank at its end, and the expected text has to carry that blank.
              return (s.managementKnown ? QString() : QStringLiteral("unknown ")) + spans(s.floods);
          } },
        { QStringLiteral("outages"), [](const ShiftStatistics &s) { return spans(s.outages); } },
        { QStringLiteral("standing"), [](const ShiftStatistics &s) { return held(s.standing); } },
        { QStringLiteral("shelved"), [](const ShiftStatistics &s) { return held(s.shelved); } },
    };
    return map;
}

} // namespace

// The figures of a shift from small journals, each showing one rule of the report.
class ShiftStatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void headerOrderDoesNotMatter();
    void notAJournal();
};

void ShiftStatisticsTest::figures_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("old"); // the journal's header is the one before priorities
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("expected");

    // 05:59:59 and 09:00:00 fall out. 06:00:00 counts for the first hour and 08:59:59 for the
    // third, with a 0 kept for the hour between.
    QTest::newRow("the period includes its start, not its end")
        << QStringList { "05:59:59|A|entered", "06:00:00|A|entered", "08:59:59|B|entered",
                         "09:00:00|B|entered" }
        << false << "per hour"
        << "1,0,1";
    QTest::newRow("only entries count")
        << QStringList { "06:10:00|A|entered", "06:11:00|A|left", "06:12:00|A|acknowledged",
                         "06:13:00|A|shelved", "06:14:00||connection lost" }
        << false << "entered"
        << "1";
    // D has no priority and is counted under "?", which sorts before 1. The priorities still count
    // as known, because the header has the column.
    QTest::newRow("per priority, with a row without one")
        << QStringList { "06:10:00|A|entered|High|1", "06:20:00|B|entered|High|1",
                         "06:30:00|C|entered|Low|2", "06:40:00|D|entered|Low|" }
        << false << "per priority"
        << "known ?=1;1=2;2=1";
    QTest::newRow("an old journal's priorities are unknown")
        << QStringList { "06:10:00|A|entered|High", "06:20:00|B|entered|High" } << true
        << "per priority"
        << "unknown ?=2";
    // zoe acknowledged at 05:00, before the period, and so is not listed; bob did so twice and
    // appears once.
    QTest::newRow("operators of the period, each once, in name order")
        << QStringList { "05:00:00|A|acknowledged||1|zoe", "06:10:00|A|acknowledged||1|bob",
                         "06:20:00|A|acknowledged||1|alice", "06:30:00|A|acknowledged||1|bob" }
        << false << "operators"
        << "alice, bob";
    QTest::newRow("an old journal's operators are unknown")
        << QStringList { "06:10:00|A|acknowledged" } << true << "operators"
        << "unknown";
    {
        // Eleven channels: K entered 11 times, J 10, ... A once; B and C both twice more.
        QStringList rows;
        for (int channel = 0; channel < 11; ++channel) {
            // B gets 2 + 10 = 12 entries and C gets 3 + 10 = 13, which puts both ahead of K with
            // 11. A, with a single entry, comes eleventh and drops off the list of ten.
            const int times = channel + 1 + (channel == 1 || channel == 2 ? 10 : 0);
            // The channel's number is the minute and twice the entry's number the second. C's
            // thirteenth entry is at second 24, so the clock stays valid.
            for (int i = 0; i < times; ++i)
                rows << QStringLiteral("07:%1:%2|%3|entered")
                            .arg(channel, 2, 10, QLatin1Char('0'))
                            .arg(i * 2, 2, 10, QLatin1Char('0'))
                            .arg(QChar(QLatin1Char('A' + channel)));
        }
        QTest::newRow("ten bad actors, the most first, as many in name order")
            << rows << false << "bad actors"
            << "C 13/13, B 12/12, K 11/11, J 10/10, I 9/9, H 8/8, G 7/7, F 6/6, E 5/5, D 4/4";
    }
    // Neighbouring literals join, so the first row reads "06:00:00|A|entered". A left and came
    // back before it was acknowledged at 06:03:00, and its wait runs from the first entry: 180 s,
    // not 120. B waited 60 s, and the median of the two is (60 + 180) / 2 = 120.
    QTest::newRow("acknowledged from the first entry not yet acknowledged")
        << QStringList { "06:"
                         "00:"
                         "00|A|"
                         "enter"
                         "ed",
                         "06:"
                         "00:"
                         "30|A|"
                         "left",
                         "06:"
                         "01:"
                         "00|A|"
                         "enter"
                         "ed",
                         "06:"
                         "03:"
                         "00|A|"
                         "ackno"
                         "wledg"
                         "ed",
                         "06:"
                         "10:"
                         "00|B|"
                         "enter"
                         "ed",
                         "06:"
                         "11:"
                         "00|B|"
                         "ackno"
                         "wledg"
                         "ed" }
        << false << "acknowledgement"
        << "2 median 120 "
           "longest 180";
    // The waits are 10, 20 and 90 s. Their mean would be 40, so the expected 20 tells the two
    // apart.
    QTest::newRow("the median of an odd count is the middle one")
        << QStringList { "06:00:00|A|entered", "06:00:10|A|acknowledged",
                         "06:10:00|B|entered", "06:10:20|B|acknowledged",
                         "06:20:00|C|entered", "06:21:30|C|acknowledged" }
        << false << "acknowledgement"
        << "3 median 20 longest 90";
    // The wait is counted in full from 05:50:00, 15 minutes or 900 s, and not from the start of
    // the period.
    QTest::newRow("an entry before the period, acknowledged in it")
        << QStringList { "05:50:00|A|entered", "06:05:00|A|acknowledged" } << false
        << "acknowledgement"
        << "1 median 900 longest 900";
    // A has no entry to measure from, and B's second acknowledgement finds none still open.
    // Neither adds to the count or to the times, which leaves B's 60 s.
    QTest::newRow("an acknowledgement of no journalled entry, and a second one, tell nothing")
        << QStringList { "06:05:00|A|acknowledged", "06:10:00|B|entered", "06:11:00|B|acknowledged",
                         "06:12:00|B|acknowledged" }
        << false << "acknowledgement"
        << "1 median 60 longest 60";
    // A's first three entries span exactly 60 s, which still counts; B's span 61 s, which does
    // not. The 4 in "3/4" includes A's later entry at 06:30.
    QTest::newRow("three entries within 60 s chatter")
        << QStringList { "06:00:00|A|entered", "06:00:20|A|left",    "06:00:30|A|entered",
                         "06:00:40|A|left",    "06:01:00|A|entered", "06:30:00|A|entered",
                         "06:00:00|B|entered", "06:00:31|B|entered", "06:01:01|B|entered" }
        << false << "chattering"
        << "A 3/4";
    // The first flood was over before the period and is left out. The second reaches into it and
    // keeps its own start, 05:50, instead of being cut at 06:00. The last has no end in the
    // journal and stays open.
    QTest::newRow("floods that reach into the period")
        << QStringList { "05:00:00||flood began", "05:10:00||flood ended", "05:50:00||flood began",
                         "06:02:00||flood ended", "07:00:00||flood began", "07:02:30||flood ended",
                         "08:50:00||flood began" }
        << false << "floods"
        << "flood 05:50:00-06:02:00, flood 07:00:00-07:02:30, flood 08:50:00-open";
    QTest::newRow("an old journal's floods are unknown")
        << QStringList { "06:10:00|A|entered" } << true << "floods"
        << "unknown ";
    // In the last pair the stop of the monitor also ends the lost connection at 08:40, so the two
    // outages follow each other without overlapping.
    QTest::newRow("outages: the link lost, the monitor stopped, and both")
        << QStringList { "07:30:00||connection lost", "07:35:00||connection restored",
                         "08:00:00||monitor stopped", "08:10:00||monitor started",
                         "08:30:00||connection lost", "08:40:00||monitor stopped" }
        << false << "outages"
        << "connection lost 07:30:00-07:35:00, monitor stopped 08:00:00-08:10:00, "
           "connection lost 08:30:00-08:40:00, monitor stopped 08:40:00-open";
    // Leaving ends an alarm even without an acknowledgement, so C is gone, while B is acknowledged
    // but still active and stays. The changed row gives D priority 1 in place of 3 and leaves its
    // start at 06:30. B's acknowledgement has no priority in its row, and B keeps the 2 from its
    // entry. E comes after the period.
    QTest::newRow("standing at the end: active, unacknowledged or not, from before the period")
        << QStringList { "05:00:00|A|entered|High|1", "06:10:00|B|entered|High|2",
                         "06:11:00|B|acknowledged",   "06:20:00|C|entered|Low|3",
                         "06:21:00|C|left",           "06:30:00|D|entered|Low|3",
                         "06:31:00|D|changed||1",     "09:10:00|E|entered|Low|1" }
        << false << "standing"
        << "A unacknowledged 05:00:00 1, B acknowledged 06:10:00 2, D unacknowledged 06:30:00 1";
    // B and D were put back in time and are not listed. A's reason holds a comma and has to come
    // through the CSV quoting whole.
    QTest::newRow("shelved and out of service at the end, with reasons")
        << QStringList { "06:10:00|A|entered|High|1",
                         "06:12:00|A|shelved||1|bob|pump, swapped",
                         "06:20:00|B|shelved||2|bob|noise",
                         "06:30:00|B|unshelved||2|bob",
                         "06:40:00|C|out of service||3|ann|calibration",
                         "06:50:00|D|out of service||3|ann|x",
                         "06:55:00|D|returned to service||3|ann" }
        << false << "shelved"
        << "A shelved 06:12:00 1 pump, swapped, C out of service 06:40:00 3 calibration";
    // The entry alone would make A standing; the shelving after it moves it to the other list, so
    // the expected text is empty.
    QTest::newRow("a shelved alarm is not standing")
        << QStringList { "06:10:00|A|entered|High|1", "06:12:00|A|shelved||1|bob|swap" } << false
        << "standing"
        << "";
}

// The journal is built, parsed and evaluated afresh for each row of data, so the rows do not
// affect each other.
void ShiftStatisticsTest::figures()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, old);
    QFETCH(QString, figure);
    QFETCH(QString, expected);

    JournalRows journalRows;
    QString error;
    QVERIFY2(journalRows.parse(journal(rows, old), &error), qPrintable(error));
    // Each line must have come through the parser; one dropped in silence could otherwise look
    // like a wrong figure.
    QCOMPARE(journalRows.rows.size(), rows.size());
    const ShiftStatistics stats = ShiftStatistics::of(journalRows, at(QStringLiteral("06:00:00")),
                                                      at(QStringLiteral("09:00:00")));
    // value() would give an empty function for an unknown name, and calling that throws, so a
    // misspelt figure is caught here first.
    QVERIFY(described().contains(figure));
    QCOMPARE(described().value(figure)(stats), expected);
}

// The columns are found by their names, wherever they stand.
void ShiftStatisticsTest::headerOrderDoesNotMatter()
{
    // Level, level name, raw value and host are missing from this header, so the text also shows
    // that a journal can do without them. The quoted comment holds a comma, which must not shift
    // the columns after it.
    const QByteArray text = "comment,event,operator,priority,module,time,channel address\r\n"
                            "\"a, b\",shelved,ann,2,Pump,2026-12-18T06:10:00.000Z,3.1\r\n";
    JournalRows journalRows;
    QString error;
    QVERIFY2(journalRows.parse(text, &error), qPrintable(error));
    QCOMPARE(journalRows.rows.size(), 1);
    const JournalRow &row = journalRows.rows.first();
    QCOMPARE(row.timeMs, at(QStringLiteral("06:10:00")));
    QCOMPARE(row.module, QStringLiteral("Pump"));
    QCOMPARE(row.address, QStringLiteral("3.1"));
    QCOMPARE(row.event, QStringLiteral("shelved"));
    QCOMPARE(row.priority, QStringLiteral("2"));
    QCOMPARE(row.operatorName, QStringLiteral("ann"));
    QCOMPARE(row.comment, QStringLiteral("a, b"));
    // A column that the header does not name leaves its field empty and is no error.
    QVERIFY(row.levelName.isEmpty());
}

void ShiftStatisticsTest::notAJournal()
{
    JournalRows journalRows;
    QString error;
    // The header has a time but no event column, as a file of plain values might. The message has
    // no file name in it; the program puts that in front when it reports the error.
    QVERIFY(!journalRows.parse("time,module,channel address,raw value,display value\r\n", &error));
    QCOMPARE(error,
             QStringLiteral(
                 "its first line names no \"time\" and \"event\" columns: not an alarm journal"));
    // Input without even a header line is refused too, instead of passing as a journal with no
    // rows.
    QVERIFY(!journalRows.parse(QByteArray(), &error));
}

QTEST_GUILESS_MAIN(ShiftStatisticsTest)
#include "tst_shiftstatistics.moc"
