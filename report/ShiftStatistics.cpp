/*
 * Condenses journal rows into the figures of one period in a single pass. Rows before the period
 * are replayed too, since they tell which alarms stand, are set aside or wait for acknowledgement
 * when it begins, but they add nothing to the counts. The state of each channel is held in a
 * sorted map, while span trackers pair the rows that open and close floods and outages. After the
 * pass, spans still open are closed at the period's end and the lists are derived from the channel
 * states. The pass relies on the rows being in order of time.
 */
#include "report/ShiftStatistics.h"

#include "channel/AlarmEvent.h"

#include <QMap>

#include <algorithm>

namespace {

// An event is recognised only when its text equals one of these exactly, case included.
const QString enteredWord = AlarmEvent::kindText(AlarmEvent::Kind::Entered);
const QString left = AlarmEvent::kindText(AlarmEvent::Kind::Left);
const QString acknowledgedWord = AlarmEvent::kindText(AlarmEvent::Kind::Acknowledged);
const QString shelvedWord = AlarmEvent::kindText(AlarmEvent::Kind::Shelved);
const QString unshelved = AlarmEvent::kindText(AlarmEvent::Kind::Unshelved);
const QString outOfService = AlarmEvent::kindText(AlarmEvent::Kind::OutOfService);
const QString returnedToService = AlarmEvent::kindText(AlarmEvent::Kind::ReturnedToService);
const QString floodBegan = AlarmEvent::kindText(AlarmEvent::Kind::FloodBegan);
const QString floodEnded = AlarmEvent::kindText(AlarmEvent::Kind::FloodEnded);
const QString monitorStarted = AlarmEvent::kindText(AlarmEvent::Kind::MonitorStarted);
const QString monitorStopped = AlarmEvent::kindText(AlarmEvent::Kind::MonitorStopped);
const QString connectionLost = AlarmEvent::kindText(AlarmEvent::Kind::ConnectionLost);
const QString connectionRestored = AlarmEvent::kindText(AlarmEvent::Kind::ConnectionRestored);

// A channel's alarm as the rows so far leave it.
struct AlarmState
{
    QString module;
    QString address;
    QString levelName;
    QString priority;
    bool active = false;
    bool acknowledged = false;
    qint64 sinceMs = 0;
    qint64 unacknowledgedSinceMs = -1; // the first entry not yet acknowledged
    QString setAside; // "shelved" or "out of service", or empty
    QString reason;
    qint64 setAsideMs = 0;
    QVector<qint64> entries; // in the period
};

// A span that opens on one row and closes on another; kept when it reaches into the period.
class SpanTracker
{
public:
    SpanTracker(QString what, QVector<ShiftStatistics::Span> *spans)
        : what(std::move(what))
        , spans(spans)
    {
    }
    void begin(qint64 ms)
    {
        // A repeated opening row keeps the first time, since the span has been open from then on.
        if (beginMs < 0)
            beginMs = ms;
    }
    void end(qint64 ms, qint64 fromMs)
    {
        // The true beginning is kept even when it lies before the period: with a period from
        // 06:00, a span from 05:50 to 06:10 counts as 20 minutes. A closing row without an opening
        // one adds nothing.
        if (beginMs >= 0 && ms >= fromMs)
            spans->append({ what, beginMs, ms, false });
        beginMs = -1;
    }
    void endOfPeriod(qint64 toMs)
    {
        if (beginMs >= 0)
            spans->append({ what, beginMs, toMs, true });
        beginMs = -1;
    }

private:
    QString what;
    QVector<ShiftStatistics::Span> *spans;
    qint64 beginMs = -1;
};

int mostWithin(const QVector<qint64> &times, qint64 windowMs)
{
    int most = 0;
    int first = 0;
    // A window slides over the ascending times: `first` moves up until the window fits again, and
    // never moves back. For 0, 10, 30 and 70 s with a window of 60 s, 70 - 0 is too far but 70 -
    // 10 just fits, so the answer is 3.
    for (int last = 0; last < times.size(); ++last) {
        while (times.at(last) - times.at(first) > windowMs)
            ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

ShiftStatistics::Held held(const AlarmState &alarm, const QString &state, qint64 sinceMs)
{
    return { alarm.module, alarm.address, alarm.levelName, alarm.priority,
             state,        alarm.reason,  sinceMs };
}

} // namespace

ShiftStatistics ShiftStatistics::of(const JournalRows &journal, qint64 fromMs, qint64 toMs)
{
    ShiftStatistics stats;
    stats.fromMs = fromMs;
    stats.toMs = toMs;
    stats.prioritiesKnown = journal.hasPriority;
    stats.operatorsKnown = journal.hasOperator;
    stats.managementKnown = journal.tellsManagement();
    const qint64 hourMs = 60 * 60 * 1000;
    // Rounded up so that a last, partial hour has a slot: 90 minutes give 2. As rows at or after
    // `toMs` are skipped, the index computed below stays within the list.
    stats.perHour.fill(0, static_cast<int>((toMs - fromMs + hourMs - 1) / hourMs));

    QMap<QString, AlarmState> alarms; // by module and address, so in name order
    QMap<QString, int> perPriority;
    QMap<QString, bool> operators;
    QVector<qint64> acknowledgeTimes;
    SpanTracker flood(QStringLiteral("flood"), &stats.floods);
    QVector<Span> outages;
    SpanTracker lost(connectionLost, &outages);
    SpanTracker stopped(monitorStopped, &outages);

    for (const JournalRow &row : journal.rows) {
        const qint64 t = row.timeMs;
        // Skipped rather than ending the loop, so an earlier time further down the file is still
        // seen.
        if (t >= toMs)
            continue;
        const bool inPeriod = t >= fromMs;
        if (inPeriod && !row.operatorName.isEmpty())
            operators.insert(row.operatorName, true);
        const QString &event = row.event;
        if (event == floodBegan) {
            flood.begin(t);
        } else if (event == floodEnded) {
            flood.end(t, fromMs);
        } else if (event == connectionLost) {
            lost.begin(t);
        } else if (event == connectionRestored) {
            lost.end(t, fromMs);
        } else if (event == monitorStopped) {
            // What the monitor knew of its connection ends with it.
            lost.end(t, fromMs);
            stopped.begin(t);
        } else if (event == monitorStarted) {
            stopped.end(t, fromMs);
        }
        if (row.module.isEmpty())
            continue;
        // The line break keeps the two parts apart, so that module "a" with address "bc" and
        // module "ab" with address "c" do not share a state.
        AlarmState &alarm = alarms[row.module + QLatin1Char('\n') + row.address];
        alarm.module = row.module;
        alarm.address = row.address;
        // Any row of the channel tells its priority as it is then ("changed" rows too).
        if (!row.priority.isEmpty())
            alarm.priority = row.priority;
        if (event == enteredWord) {
            // Entering again while active, for example at another level, keeps the time the alarm
            // has stood since, but it needs acknowledging anew.
            if (!alarm.active)
                alarm.sinceMs = t;
            alarm.active = true;
            alarm.acknowledged = false;
            alarm.levelName = row.levelName;
            if (alarm.unacknowledgedSinceMs < 0)
                alarm.unacknowledgedSinceMs = t;
            if (inPeriod) {
                alarm.entries.append(t);
                ++stats.entered;
                // Counted under the priority in this row, not the one remembered for the channel;
                // an empty one is counted as a group.
                ++perPriority[row.priority];
                ++stats.perHour[static_cast<int>((t - fromMs) / hourMs)];
            }
        } else if (event == left) {
            alarm.active = false;
        } else if (event == acknowledgedWord) {
            alarm.acknowledged = true;
            // Measured from the first entry not yet acknowledged, even one before the period.
            // Entries at 06:00 and 06:05 acknowledged at 06:08 give one time of 8 minutes. A
            // second acknowledgement without a new entry finds -1 and is not counted.
            if (inPeriod && alarm.unacknowledgedSinceMs >= 0)
                acknowledgeTimes.append(t - alarm.unacknowledgedSinceMs);
            alarm.unacknowledgedSinceMs = -1;
        } else if (event == shelvedWord || event == outOfService) {
            // Shelving and taking out of service share one slot: the later replaces the earlier,
            // and either kind of return clears it.
            alarm.setAside = event;
            alarm.reason = row.comment;
            alarm.setAsideMs = t;
        } else if (event == unshelved || event == returnedToService) {
            alarm.setAside.clear();
            alarm.reason.clear();
        }
    }
    flood.endOfPeriod(toMs);
    lost.endOfPeriod(toMs);
    stopped.endOfPeriod(toMs);
    // Spans were added as they closed and come from two trackers, so they are put in order of
    // their beginning here.
    std::stable_sort(outages.begin(), outages.end(),
                     [](const Span &a, const Span &b) { return a.beginMs < b.beginMs; });
    stats.outages = outages;

    stats.operators = operators.keys();
    for (auto each = perPriority.cbegin(); each != perPriority.cend(); ++each)
        stats.perPriority.append({ each.key(), each.value() });
    if (!acknowledgeTimes.isEmpty()) {
        std::sort(acknowledgeTimes.begin(), acknowledgeTimes.end());
        const int n = acknowledgeTimes.size();
        stats.acknowledged = n;
        // An even number has two middle values, which are averaged: 10, 20, 40 and 100 s give (20
        // + 40) / 2 = 30 s.
        stats.medianAcknowledgeMs = n % 2 == 1
            ? acknowledgeTimes.at(n / 2)
            : (acknowledgeTimes.at(n / 2 - 1) + acknowledgeTimes.at(n / 2)) / 2;
        stats.longestAcknowledgeMs = acknowledgeTimes.last();
    }

    for (const AlarmState &alarm : alarms) {
        const int entries = alarm.entries.size();
        if (entries > 0)
            stats.badActors.append({ alarm.module, alarm.address, entries, entries });
        const int burst = mostWithin(alarm.entries, chatterWindowMs);
        if (burst >= chatterEntries)
            stats.chattering.append({ alarm.module, alarm.address, burst, entries });
        // A channel that is set aside is listed as shelved only, even if its alarm is active, so
        // none appears in both lists.
        if (!alarm.setAside.isEmpty())
            stats.shelved.append(held(alarm, alarm.setAside, alarm.setAsideMs));
        else if (alarm.active)
            stats.standing.append(held(
                alarm, alarm.acknowledged ? acknowledgedWord : QStringLiteral("unacknowledged"),
                alarm.sinceMs));
    }
    // The most first; among as many, in name order, as they already are.
    std::stable_sort(stats.badActors.begin(), stats.badActors.end(),
                     [](const Channel &a, const Channel &b) { return a.count > b.count; });
    if (stats.badActors.size() > badActorCount)
        stats.badActors.resize(badActorCount);
    return stats;
}
