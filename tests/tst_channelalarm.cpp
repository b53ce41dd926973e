/*
 * Drives one ChannelAlarm at a time through scripted values and operator actions, on a ManualClock
 * that moves only when a test advances it, so delays and shelving times are exact to the
 * millisecond. In the table-driven test each step goes through one call on the alarm, and the
 * changes that call returns are turned into text and compared together with the state that
 * follows. Two further tests look at what the latch remembers and at when an alarm counts as
 * chattering. Steps build on each other, so the order within a script matters.
 */
#include "channel/ChannelAlarm.h"
#include "clock/ManualClock.h"
#include "config/AlertLevel.h"

#include <QtTest>

namespace {

// Normal 0–6, High 6–8 (priority 2), Alarm 8–10 (priority 1), Low -2–0 (an alarm by its
// blink alone, so priority 3). "filtered" gives High an On Delay of 2 s, an Off Delay of 3 s
// and a Deadband of 0.5.
AlertLevelTable levels(bool filtered)
{
    AlertLevel normal;
    normal.Name = QStringLiteral("Normal");
    normal.RangeLow = 0;
    normal.RangeHigh = 6;
    AlertLevel high;
    high.Name = QStringLiteral("High");
    high.RangeLow = 6;
    high.RangeHigh = 8;
    high.Priority = 2;
    if (filtered) {
        // Delays are in milliseconds, the unit of the script times. Only High is filtered; the
        // other levels keep their default delays and deadband in both tables.
        high.OnDelay = 2000;
        high.OffDelay = 3000;
        high.Deadband = 0.5;
    }
    AlertLevel alarm;
    alarm.Name = QStringLiteral("Alarm");
    alarm.RangeLow = 8;
    alarm.RangeHigh = 10;
    alarm.Priority = 1;
    AlertLevel low;
    low.Name = QStringLiteral("Low");
    low.RangeLow = -2;
    low.RangeHigh = 0;
    low.Brink = true;
    return AlertLevelTable { { normal, high, alarm, low } };
}

// The switch has no default, so a compiler can warn when an enumerator is added. A value without a
// case gives an empty string, which matches no expected step, since each of those ends in a state
// name.
QString stateName(AlarmState state)
{
    switch (state) {
    case AlarmState::Normal:
        return QStringLiteral("normal");
    case AlarmState::Unacknowledged:
        return QStringLiteral("unack");
    case AlarmState::Acknowledged:
        return QStringLiteral("ack");
    case AlarmState::ReturnedUnacknowledged:
        return QStringLiteral("returned");
    case AlarmState::Shelved:
        return QStringLiteral("shelved");
    case AlarmState::OutOfService:
        return QStringLiteral("oos");
    }
    return QString();
}

QString kindName(AlarmChange::Kind kind)
{
    switch (kind) {
    case AlarmChange::Kind::Entered:
        return QStringLiteral("entered");
    case AlarmChange::Kind::Changed:
        return QStringLiteral("changed");
    case AlarmChange::Kind::Left:
        return QStringLiteral("left");
    case AlarmChange::Kind::Acknowledged:
        return QStringLiteral("acknowledged");
    case AlarmChange::Kind::Shelved:
        return QStringLiteral("shelved");
    case AlarmChange::Kind::Unshelved:
        return QStringLiteral("unshelved");
    case AlarmChange::Kind::OutOfService:
        return QStringLiteral("oos");
    case AlarmChange::Kind::ReturnedToService:
        return QStringLiteral("returned to service");
    }
    return QString();
}

// "entered High!" (! : a new unacknowledged alarm), "left Alarm", "acknowledged Alarm".
QString describe(const ChannelAlarm::Changes &changes)
{
    // An empty list gives an empty string, so a step that changed nothing reads " / normal" or the
    // like. Two changes from one call keep their order, as in "unshelved Alarm, entered Alarm!".
    QStringList words;
    for (const AlarmChange &change : changes) {
        QString word = kindName(change.kind);
        // A change may carry no level: unshelving while the value is normal gives a bare
        // "unshelved".
        if (change.level)
            word += QLatin1Char(' ') + change.level->Name;
        // The mark is separate from the kind because an alarm can be entered without being raised
        // anew, as when a value comes back before the acknowledgement.
        if (change.raised)
            word += QLatin1Char('!');
        words << word;
    }
    return words.join(QStringLiteral(", "));
}

} // namespace

// A channel's alarm through its states: a script of steps, each at a time in milliseconds,
// against what each step changed and the state after it.
class ChannelAlarmTest : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void latchKeepsTheWorstLevelAndItsFirstEntry();
    void chatteringUntilQuiet();
};

void ChannelAlarmTest::steps_data()
{
    QTest::addColumn<bool>("filtered");
    // "ms action [argument]": v VALUE, ack, shelve MS [reason], unshelve, oos [reason],
    // ris (return to service), review.
    QTest::addColumn<QStringList>("script");
    // Per step: "changes / state".
    QTest::addColumn<QStringList>("expected");

    // At 3000 the value falls from Alarm to High, which is reported as "changed" and not as a new
    // alarm. At 4000 it is normal, but nobody has acknowledged, so the state is "returned" and not
    // "normal".
    QTest::newRow("up and down in priority: the latch keeps the worst")
        << false << QStringList { "0 v 5", "1000 v 7", "2000 v 9", "3000 v 7", "4000 v 5" }
        << QStringList { " / normal", "entered High! / unack", "entered Alarm! / unack",
                         "changed High / unack", "left High / returned" };
    // High has priority 2 and Alarm priority 1, the more urgent. The step to 9 therefore undoes
    // the acknowledgement of High, while the step back to 7 stays acknowledged and the return to 5
    // ends directly in "normal".
    QTest::newRow("an acknowledgement holds on a move down, not on a move up")
        << false << QStringList { "0 v 7", "100 ack", "200 v 9", "300 ack", "400 v 7", "500 v 5" }
        << QStringList { "entered High! / unack",  "acknowledged High / ack",
                         "entered Alarm! / unack", "acknowledged Alarm / ack",
                         "changed High / ack",     "left High / normal" };
    QTest::newRow("a returned alarm is latched until acknowledged")
        << false << QStringList { "0 v 7", "100 v 5", "200 ack", "300 ack" }
        << QStringList { "entered High! / unack", "left High / returned",
                         "acknowledged High / normal", " / normal" };
    // The entry at 200 has no "!", because the Alarm from step 0 is still unacknowledged. Low at
    // 300 has priority 3, below the latched level, so it is only a change.
    QTest::newRow("back in alarm before the acknowledgement: the same alarm")
        << false << QStringList { "0 v 9", "100 v 5", "200 v 7", "300 v -1" }
        << QStringList { "entered Alarm! / unack", "left Alarm / returned", "entered High / unack",
                         "changed Low / unack" };
    QTest::newRow("a blinking level without a priority is an alarm of priority 3")
        << false << QStringList { "0 v -1", "100 v 7" }
        << QStringList { "entered Low! / unack", "entered High! / unack" };
    // The visit from 0 to 1000 lasts 1 s, short of the 2 s On Delay. The wait starts over at 1500:
    // at 3000 only 1500 ms have passed, and at 3500 exactly 2000 ms, which is enough.
    QTest::newRow("on delay: a fleeting visit raises nothing")
        << true << QStringList { "0 v 7", "1000 v 5", "1500 v 7", "3000 v 7", "3500 v 7" }
        << QStringList { " / normal", " / normal", " / normal", " / normal",
                         "entered High! / unack" };
    // High starts at 6, so with the deadband a value must fall below 5.5. At 6500 the value has
    // been out of the range for 3.5 s, but 5.8 is too close. The 5 at 7000 returns at once, since
    // the Off Delay has run since 3000. The next entry again waits 2 s, from 8000 to 10000, and
    // has no "!" as the first was never acknowledged.
    QTest::newRow("off delay and deadband: a return needs both")
        << true << QStringList { "0 v 7",    "2000 v 7",  "3000 v 5.8", "6500 v 5.8", "7000 v 5",
                                 "8000 v 7", "10000 v 7", "11000 v 5",  "14000 v 5" }
        << QStringList { " / normal",
                         "entered High! / unack",
                         " / unack",
                         " / unack",
                         "left High / returned",
                         " / returned",
                         "entered High / unack",
                         " / unack",
                         "left High / returned" };
    // Shelving at 100 for 60000 ms ends at 60100. The values in between report nothing, and the
    // review at 30000 comes too early. The review at 60100 reports the end and raises Alarm as
    // new, for the last value taken was 9.
    QTest::newRow("shelved: no alarm, and one at its end while in alarm")
        << false << QStringList { "0 v 7",        "100 shelve 60000 sensor swap",
                                  "200 v 9",      "300 v 5",
                                  "400 v 9",      "30000 review",
                                  "60100 review", "60200 ack" }
        << QStringList { "entered High! / unack",
                         "shelved High / shelved",
                         " / shelved",
                         " / shelved",
                         " / shelved",
                         " / shelved",
                         "unshelved Alarm, entered Alarm! / unack",
                         "acknowledged Alarm / ack" };
    // The High raised before the shelving leaves no latch behind: the state after unshelving is
    // "normal", not "returned".
    QTest::newRow("unshelved while normal: nothing raised")
        << false << QStringList { "0 v 7", "100 shelve 60000 test", "200 v 5", "300 unshelve" }
        << QStringList { "entered High! / unack", "shelved High / shelved", " / shelved",
                         "unshelved / normal" };
    // Without words after the duration or the action the reason is empty. Both requests are then
    // refused: no change is reported and the alarm stays unacknowledged.
    QTest::newRow("shelving and service need a reason")
        << false << QStringList { "0 v 7", "100 shelve 60000", "200 oos" }
        << QStringList { "entered High! / unack", " / unack", " / unack" };
    // Shelving is refused while out of service, even with a reason. The return at 400 judges the
    // value taken meanwhile, 7, and so raises High rather than the earlier Alarm.
    QTest::newRow("out of service until returned, then live again")
        << false << QStringList { "0 v 9",   "100 oos transmitter replaced",
                                  "200 v 7", "300 shelve 1000 x",
                                  "400 ris", "500 v 5" }
        << QStringList { "entered Alarm! / unack",
                         "oos Alarm / oos",
                         " / oos",
                         " / oos",
                         "returned to service High, entered High! / unack",
                         "left High / returned" };
}

void ChannelAlarmTest::steps()
{
    QFETCH(bool, filtered);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    // A row with lists of different lengths stops here, before expected.at(step) could run past
    // its end.
    QCOMPARE(script.size(), expected.size());
    const AlertLevelTable table = levels(filtered);
    ManualClock clock;
    ChannelAlarm alarm(&clock);
    for (int step = 0; step < script.size(); ++step) {
        const QStringList words = script.at(step).split(QLatin1Char(' '));
        // Script times are absolute, while the clock is moved by a difference: from "1000 v 5" to
        // "1500 v 7" it advances 500. The times of a script must therefore not decrease.
        clock.advance(words.at(0).toLongLong() - clock.monotonicMs());
        const QString &action = words.at(1);
        // The rest of the words form the reason. In "100 shelve 60000 sensor swap" it starts at
        // word 3, after the duration; in "100 oos transmitter replaced" at word 2. For a value
        // step this picks up the number, but takeValue() is not given the action.
        AlarmAction by {
            QStringLiteral("operator"), QStringLiteral("host"),
            words.mid(action == QLatin1String("shelve") ? 3 : 2).join(QLatin1Char(' '))
        };
        ChannelAlarm::Changes changes;
        if (action == QLatin1String("v")) {
            const double x = words.at(2).toDouble();
            changes = alarm.takeValue(table.find(x), x);
        } else if (action == QLatin1String("ack")) {
            changes = alarm.acknowledge(by);
        } else if (action == QLatin1String("shelve")) {
            changes = alarm.shelve(words.at(2).toLongLong(), by);
        } else if (action == QLatin1String("unshelve")) {
            changes = alarm.unshelve(by);
        } else if (action == QLatin1String("oos")) {
            changes = alarm.takeOutOfService(by);
        } else if (action == QLatin1String("ris")) {
            changes = alarm.returnToService(by);
        } else {
            // Any word not matched above ends up here, not just "review", so a new action needs a
            // branch of its own.
            changes = alarm.review();
        }
        QCOMPARE(describe(changes) + QStringLiteral(" / ") + stateName(alarm.state()),
                 expected.at(step));
    }
}

// What the latch shows after Normal, High, Alarm, High, Normal: Alarm, at the time of the
// first entry, with the operator's acknowledgement still owed.
void ChannelAlarmTest::latchKeepsTheWorstLevelAndItsFirstEntry()
{
    const AlertLevelTable table = levels(false);
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
    ChannelAlarm alarm(&clock);
    qint64 firstEntry = 0;
    for (double x : { 5.0, 7.0, 9.0, 7.0, 5.0 }) {
        clock.advance(1000);
        alarm.takeValue(table.find(x), x);
        // Only the first visit to 7 is noted; the fourth value is 7 again and must not overwrite
        // the time.
        if (x == 7.0 && !firstEntry)
            firstEntry = clock.wallMs();
    }
    QVERIFY(alarm.unacknowledged());
    QCOMPARE(alarm.latchedLevel()->Name, QStringLiteral("Alarm"));
    QCOMPARE(alarm.latchedPriority(), 1);
    // The time kept is that of the first entry into Alarm, the worst level, one 1000 ms step after
    // High was first entered.
    QCOMPARE(alarm.enteredMs(), firstEntry + 1000);
    QVERIFY(!alarm.activeLevel());
}

void ChannelAlarmTest::chatteringUntilQuiet()
{
    // Nothing is acknowledged here, so entries after the first come back to an alarm that is still
    // latched. They count towards chattering all the same.
    const AlertLevelTable table = levels(false);
    ManualClock clock;
    ChannelAlarm alarm(&clock);
    const auto take = [&](double x) { alarm.takeValue(table.find(x), x); };
    for (int entry = 0; entry < ChannelAlarm::chatterEntries; ++entry) {
        // Checked before each entry, this shows that one entry fewer than chatterEntries is not
        // yet chatter.
        QVERIFY(!alarm.chattering());
        take(7);
        clock.advance(10'000);
        take(5);
        clock.advance(10'000);
    }
    QVERIFY(alarm.chattering());
    // The last entry lies 20 s back, 10 s in alarm and 10 s out of it. This advance brings the
    // time since that entry to 1 ms short of chatterQuietMs, and the next one completes it.
    clock.advance(ChannelAlarm::chatterQuietMs - 20'000 - 1);
    QVERIFY(alarm.chattering());
    clock.advance(1);
    QVERIFY(!alarm.chattering());

    // Entries spread wider than the window are no chatter.
    for (int entry = 0; entry < ChannelAlarm::chatterEntries; ++entry) {
        // Each entry follows the previous return at once, so entries are 31 s apart instead of 20
        // s.
        take(7);
        clock.advance(31'000);
        take(5);
    }
    QVERIFY(!alarm.chattering());
}

QTEST_GUILESS_MAIN(ChannelAlarmTest)
#include "tst_channelalarm.moc"
