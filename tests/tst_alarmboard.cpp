#include "channel/Channel.h"
#include "clock/ManualClock.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "journal/AlarmJournal.h"
#include "session/AlarmBoard.h"

#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <memory>
#include <vector>

namespace {

// Normal 0–6, High 6–8 (priority 2), Alarm 8–10 (priority 1), Low 10–12 (priority 3),
// Info 12–14 (priority 4).
AlertLevelTable levels()
{
    const auto level = [](const char *name, double low, double high, int priority) {
        AlertLevel made;
        made.Name = QLatin1String(name);
        made.RangeLow = low;
        made.RangeHigh = high;
        made.Priority = priority;
        return made;
    };
    return AlertLevelTable { { level("Normal", 0, 6, 0), level("High", 6, 8, 2),
                               level("Alarm", 8, 10, 1), level("Low", 10, 12, 3),
                               level("Info", 12, 14, 4) } };
}

// Channels of full scale 10 on one manual clock, and the board over them.
struct Board
{
    explicit Board(int count, const AlarmConfig &config = AlarmConfig())
    {
        for (int i = 0; i < count; ++i) {
            auto channel = std::make_unique<Channel>(&clock);
            ModuleConfig module;
            module.name = QStringLiteral("M%1").arg(i);
            channel->configure(module);
            channel->state()->setFullScale(10.0);
            channel->state()->setLevelTable(&table);
            list.append(channel.get());
            owned.push_back(std::move(channel));
        }
        board = std::make_unique<AlarmBoard>(list, &clock, config);
    }

    void take(int channel, double value)
    {
        list.at(channel)->state()->pushValue(QString::number(value), value, clock.wallMs());
    }

    ManualClock clock { QDateTime(QDate(2027, 1, 2), QTime(3, 0)) };
    AlertLevelTable table = levels();
    std::vector<std::unique_ptr<Channel>> owned;
    QVector<Channel *> list;
    std::unique_ptr<AlarmBoard> board;
};

using RaisedCounts = std::array<quint64, 4>;

QStringList kindsOf(const QSignalSpy &spy)
{
    QStringList kinds;
    for (const QList<QVariant> &arguments : spy)
        kinds << AlarmEvent::kindText(arguments.first().value<AlarmEvent>().kind);
    return kinds;
}

} // namespace

// The alarms of every channel together: the worst latched, the sounds of the most urgent,
// the order of urgency, first out, and the flood with its held sounds.
class AlarmBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void latchesTheWorstAndKeepsSounding();
    void ordersByUrgency();
    void firstOut();
    void floodBeginsEndsAndHoldsLowSounds();
    void shelvedRaisesNothingUntilItEnds();
    void restoresWhatWasLeftUnacknowledged();
};

// Normal, High, Alarm, High, Normal: the latch says Alarm with the time of its first entry,
// and the Alarm level's sound goes on after the value has fallen back, until acknowledged.
void AlarmBoardTest::latchesTheWorstAndKeepsSounding()
{
    Board alarms(1);
    QSignalSpy rows(alarms.board.get(), &AlarmBoard::happened);
    alarms.take(0, 3);
    alarms.take(0, 7);
    alarms.clock.advance(1000);
    alarms.take(0, 9);
    const QString enteredAlarm = QStringLiteral("M0 Alarm 03:00:01");
    alarms.clock.advance(1000);
    alarms.take(0, 7);
    QCOMPARE(alarms.board->summary(), enteredAlarm);
    QCOMPARE(alarms.board->soundingLevels(), QSet<QString> { QStringLiteral("Alarm") });
    alarms.clock.advance(1000);
    alarms.take(0, 3);
    QCOMPARE(alarms.list.at(0)->state()->alarm().state(), AlarmState::ReturnedUnacknowledged);
    QCOMPARE(alarms.board->summary(), enteredAlarm);
    QCOMPARE(alarms.board->soundingLevels(), QSet<QString> { QStringLiteral("Alarm") });
    QCOMPARE(kindsOf(rows), QStringList({ "entered", "entered", "changed", "left" }));
    // High raised one of priority 2, Alarm one of priority 1; the move back raised none.
    QCOMPARE(alarms.board->raisedByPriority(), (RaisedCounts { 1, 1, 0, 0 }));

    alarms.board->acknowledge(alarms.list.at(0), QStringLiteral("seen"));
    QCOMPARE(alarms.board->unacknowledgedCount(), 0);
    QVERIFY(alarms.board->soundingLevels().isEmpty());
    const AlarmEvent acknowledged = rows.last().first().value<AlarmEvent>();
    QCOMPARE(acknowledged.kind, AlarmEvent::Kind::Acknowledged);
    QCOMPARE(acknowledged.comment, QStringLiteral("seen"));
    QCOMPARE(acknowledged.operatorName, alarms.board->identity().name());
    QCOMPARE(acknowledged.priority, 1);
}

// Unacknowledged first, then by priority, then the newest; the sounds are those of the most
// urgent priority only.
void AlarmBoardTest::ordersByUrgency()
{
    Board alarms(4);
    alarms.take(0, 11); // priority 3
    alarms.clock.advance(1000);
    alarms.take(1, 7); // priority 2
    alarms.clock.advance(1000);
    alarms.take(2, 11); // priority 3, newer
    alarms.clock.advance(1000);
    alarms.take(3, 9); // priority 1
    alarms.board->acknowledge(alarms.list.at(3));
    QStringList order;
    for (const Channel *channel : alarms.board->active())
        order << channel->moduleName();
    QCOMPARE(order, QStringList({ "M1", "M2", "M0", "M3" }));
    QCOMPARE(alarms.board->summary(),
             QStringLiteral("M1 High 03:00:01, M2 Low 03:00:02, M0 Low 03:00:00"));
    QCOMPARE(alarms.board->soundingLevels(), QSet<QString> { QStringLiteral("High") });
}

// The alarm raised while no other stands is the first out, until it returns to normal.
void AlarmBoardTest::firstOut()
{
    Board alarms(2);
    QSignalSpy rows(alarms.board.get(), &AlarmBoard::happened);
    alarms.take(0, 9);
    alarms.take(1, 9);
    QCOMPARE(alarms.board->firstOut(), alarms.list.at(0));
    QCOMPARE(rows.at(0).first().value<AlarmEvent>().comment, QStringLiteral("first out"));
    QCOMPARE(rows.at(1).first().value<AlarmEvent>().comment, QString());
    alarms.take(0, 3);
    alarms.board->acknowledgeAll();
    QCOMPARE(alarms.board->firstOut(), nullptr);
}

// More than 3 alarms within 1 minute: a flood, told in a row at its beginning and its end a
// minute after the rate fell; meanwhile only sounds of priority 1 and 2 play.
void AlarmBoardTest::floodBeginsEndsAndHoldsLowSounds()
{
    AlarmConfig config;
    config.floodAlarms = 3;
    config.floodMinutes = 1;
    Board alarms(4, config);
    QSignalSpy rows(alarms.board.get(), &AlarmBoard::happened);
    for (int i = 0; i < 3; ++i)
        alarms.take(i, 11);
    QVERIFY(!alarms.board->flooding());
    QCOMPARE(alarms.board->soundingLevels(), QSet<QString> { QStringLiteral("Low") });
    alarms.take(3, 11);
    QVERIFY(alarms.board->flooding());
    QCOMPARE(alarms.board->floodText(), QStringLiteral("alarm flood: 4 in 1 min"));
    QVERIFY(alarms.board->soundingLevels().isEmpty());
    QVERIFY(kindsOf(rows).contains(QStringLiteral("flood began")));
    alarms.clock.advance(60'000);
    QVERIFY(alarms.board->flooding());
    alarms.clock.advance(61'000);
    QVERIFY(!alarms.board->flooding());
    QCOMPARE(kindsOf(rows).last(), QStringLiteral("flood ended"));
    QCOMPARE(alarms.board->soundingLevels(), QSet<QString> { QStringLiteral("Low") });
}

// A shelved channel raises nothing: no count, no sound, no flood entry; at the shelf's end
// a value still in alarm raises a new unacknowledged alarm. The shelving is bounded by Max
// Shelve.
void AlarmBoardTest::shelvedRaisesNothingUntilItEnds()
{
    AlarmConfig config;
    config.maxShelveHours = 1;
    Board alarms(1, config);
    QSignalSpy raised(alarms.board.get(), &AlarmBoard::raised);
    alarms.board->shelve(alarms.list.at(0), 4 * 3'600'000, QStringLiteral("sensor swap"));
    alarms.take(0, 9);
    QCOMPARE(alarms.board->unacknowledgedCount(), 0);
    QVERIFY(alarms.board->soundingLevels().isEmpty());
    QCOMPARE(raised.size(), 0);
    QCOMPARE(alarms.board->raisedByPriority(), (RaisedCounts { 0, 0, 0, 0 }));
    QCOMPARE(alarms.list.at(0)->state()->alarm().state(), AlarmState::Shelved);
    alarms.clock.advance(3'600'000);
    QCOMPARE(alarms.list.at(0)->state()->alarm().state(), AlarmState::Unacknowledged);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(alarms.board->raisedByPriority(), (RaisedCounts { 1, 0, 0, 0 }));
    QCOMPARE(alarms.board->unacknowledgedCount(), 1);
}

// A former run's journal: M0 entered High and then Alarm and was never acknowledged, M1's
// alarm was acknowledged. M0 comes back Returned unacknowledged at its worst level with the
// time of its first entry; M1 stays Normal.
void AlarmBoardTest::restoresWhatWasLeftUnacknowledged()
{
    Board alarms(2);
    AlarmJournal journal;
    const QString address = alarms.list.at(0)->chAddress();
    const auto row = [&journal, &address](const char *module, AlarmEvent::Kind kind,
                                          const char *level, int priority, const QTime &at) {
        AlarmEvent event;
        event.timeMs = QDateTime(QDate(2027, 1, 1), at).toMSecsSinceEpoch();
        event.moduleName = QLatin1String(module);
        event.chAddress = *module ? address : QString();
        event.kind = kind;
        event.levelName = QLatin1String(level);
        event.priority = priority;
        journal.append(event);
    };
    row("M0", AlarmEvent::Kind::Entered, "High", 2, QTime(22, 0));
    row("M1", AlarmEvent::Kind::Entered, "High", 2, QTime(22, 1));
    row("M0", AlarmEvent::Kind::Entered, "Alarm", 1, QTime(22, 2));
    row("M1", AlarmEvent::Kind::Acknowledged, "High", 2, QTime(22, 3));
    row("M0", AlarmEvent::Kind::Left, "Alarm", 1, QTime(22, 4));
    row("", AlarmEvent::Kind::MonitorStopped, "", 0, QTime(22, 5));
    alarms.board->restore(journal);
    QCOMPARE(alarms.list.at(0)->state()->alarm().state(), AlarmState::ReturnedUnacknowledged);
    QCOMPARE(alarms.list.at(1)->state()->alarm().state(), AlarmState::Normal);
    QCOMPARE(alarms.board->summary(), QStringLiteral("M0 Alarm 22:02:00"));
    alarms.board->acknowledgeAll();
    QCOMPARE(alarms.list.at(0)->state()->alarm().state(), AlarmState::Normal);
}

QTEST_GUILESS_MAIN(AlarmBoardTest)
#include "tst_alarmboard.moc"
