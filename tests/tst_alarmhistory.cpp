#include "Levels.h"
#include "channel/ChannelAlarmHistory.h"
#include "channel/ChannelState.h"
#include "clock/ManualClock.h"
#include "history/AlarmHistory.h"

#include <QtTest>

namespace {

const QColor red(255, 0, 0);
const QColor pink(255, 190, 190);
const QColor orange(255, 160, 0);
const QColor yellow(255, 255, 0);
const QColor green(0, 200, 0);

using Kind = AlarmMark::Kind;

// A channel of full scale 1000 that keeps its history: "High" from 6 and "Alarm" from 8.5
// blink, the band below them does not.
struct Channel
{
    Channel()
    {
        AlertLevel normal = steadyLevel(0.0, 6.0, green, 1);
        normal.Name = QStringLiteral("Normal");
        AlertLevel high = blinkingLevel(6.0, 8.5, orange, yellow, 500);
        high.Name = QStringLiteral("High");
        AlertLevel alarm = blinkingLevel(8.5, 10.0, red, pink, 1000);
        alarm.Name = QStringLiteral("Alarm");
        alarm.Priority = 1; // more urgent than High: the alarm latches it
        table.levels = { normal, high, alarm };
        state.setFullScale(1000.0);
        state.setLevelTable(&table);
        state.keepHistory(1);
    }

    void take(double displayValue, qint64 atMs)
    {
        const double raw = displayValue * 100.0;
        state.pushValue(QString::number(raw), raw, atMs);
    }
    const AlarmHistory &alarms() const { return *ChannelAlarmHistory::kept(state); }
    void acknowledge(qint64 atMs)
    {
        clock.setWallTime(QDateTime::fromMSecsSinceEpoch(atMs));
        state.acknowledge();
    }

    AlertLevelTable table;
    ManualClock clock;
    ChannelState state { &clock };
};

QString marksText(const QVector<AlarmMark> &marks)
{
    QStringList texts;
    for (const AlarmMark &mark : marks)
        texts.append(QStringLiteral("%1 %2 %3")
                         .arg(mark.atMs)
                         .arg(alarmMarkText(mark.kind), mark.levelName));
    return texts.join(QStringLiteral(", "));
}

} // namespace

// A channel's alarm history: fed by its state's alarm as it is entered, left and
// acknowledged, bounded, in time order, and read by time range.
class AlarmHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void keptWithTheChannelHistory();
    void followsTheAlarm();
    void readByTime_data();
    void readByTime();
    void keepsTheNewestMarks();
    void timeNeverGoesBack();
};

// Only a channel that keeps its history keeps its alarms, and keeps one alarm history
// however often its history is started again.
void AlarmHistoryTest::keptWithTheChannelHistory()
{
    ChannelState bare;
    QCOMPARE(ChannelAlarmHistory::kept(bare), nullptr);
    Channel channel;
    const AlarmHistory *alarms = ChannelAlarmHistory::kept(channel.state);
    QVERIFY(alarms);
    channel.take(9.0, 1000);
    channel.state.keepHistory(2);
    QCOMPARE(ChannelAlarmHistory::kept(channel.state), alarms);
    QCOMPARE(alarms->size(), 1);
}

// Each entry, exit and acknowledgement with the alarm level's name; a move from one alarm
// level straight into another is an exit and an entry; a steady level is none.
void AlarmHistoryTest::followsTheAlarm()
{
    Channel channel;
    QSignalSpy changed(&channel.alarms(), &AlarmHistory::changed);
    channel.take(3.0, 1000);
    channel.take(7.0, 2000);
    channel.take(9.0, 3000);
    channel.acknowledge(3500);
    channel.acknowledge(3600);
    channel.take(2.0, 4000);
    QCOMPARE(marksText(channel.alarms().between(0, 10000)),
             QStringLiteral("2000 entered High, 3000 left High, 3000 entered Alarm, "
                            "3500 acknowledged Alarm, 4000 left Alarm"));
    QCOMPARE(changed.size(), 5);
}

void AlarmHistoryTest::readByTime_data()
{
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<QString>("marks");
    QTest::newRow("all") << qint64(0) << qint64(10000) << "2000 3000 4000";
    QTest::newRow("both ends included") << qint64(2000) << qint64(3000) << "2000 3000";
    QTest::newRow("between two") << qint64(2001) << qint64(2999) << "";
    QTest::newRow("the last") << qint64(3001) << qint64(4000) << "4000";
    QTest::newRow("after all") << qint64(4001) << qint64(9000) << "";
}

void AlarmHistoryTest::readByTime()
{
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    AlarmHistory alarms;
    for (const qint64 ms : { 2000, 3000, 4000 })
        alarms.append({ ms, Kind::Entered, QStringLiteral("Alarm") });
    QStringList times;
    for (const AlarmMark &mark : alarms.between(fromMs, toMs))
        times.append(QString::number(mark.atMs));
    QTEST(times.join(QLatin1Char(' ')), "marks");
}

void AlarmHistoryTest::keepsTheNewestMarks()
{
    AlarmHistory alarms;
    constexpr int extra = 7;
    for (int i = 0; i < AlarmHistory::markLimit + extra; ++i)
        alarms.append({ 1000 + i, Kind(i % 3), QString::number(i) });
    QCOMPARE(alarms.size(), AlarmHistory::markLimit);
    const QVector<AlarmMark> kept = alarms.between(0, 1'000'000);
    QCOMPARE(kept.size(), AlarmHistory::markLimit);
    QCOMPARE(kept.first().levelName, QString::number(extra));
    QCOMPARE(kept.first().atMs, 1000 + extra);
    QCOMPARE(kept.last().levelName, QString::number(AlarmHistory::markLimit + extra - 1));
}

// A mark from a clock set back is kept at the newest time, so the marks stay in order.
void AlarmHistoryTest::timeNeverGoesBack()
{
    AlarmHistory alarms;
    alarms.append({ 5000, Kind::Entered, QStringLiteral("Alarm") });
    alarms.append({ 1000, Kind::Acknowledged, QStringLiteral("Alarm") });
    alarms.append({ 6000, Kind::Left, QStringLiteral("Alarm") });
    QCOMPARE(marksText(alarms.between(0, 10000)),
             QStringLiteral("5000 entered Alarm, 5000 acknowledged Alarm, 6000 left Alarm"));
    QCOMPARE(alarms.between(0, 4999).size(), 0);
}

QTEST_MAIN(AlarmHistoryTest)
#include "tst_alarmhistory.moc"
