/*
 * Turns a channel's values and the operators' actions into one alarm, and returns what changed as
 * a list for the caller to announce. Two levels are tracked apart: the one that values are in now
 * (active) and the one that the alarm stands at (latched); state() is derived from both, the
 * acknowledgement and the suppression. Delays run on the monotonic clock, while wall time dates
 * the changes. No timer runs here, so a delay takes effect only with a value, and a shelving ends
 * by itself only through review().
 */
#include "channel/ChannelAlarm.h"

#include "clock/Clock.h"
#include "config/AlertLevel.h"

#include <QCoreApplication>
#include <QDateTime>

ChannelAlarm::ChannelAlarm(const Clock *timeSource)
    : clock(timeSource)
{
}

QString ChannelAlarm::stateName(AlarmState state)
{
    switch (state) {
    case AlarmState::Normal:
        break;
    case AlarmState::Unacknowledged:
        return QCoreApplication::translate("ChannelAlarm", "Unacknowledged");
    case AlarmState::Acknowledged:
        return QCoreApplication::translate("ChannelAlarm", "Acknowledged");
    case AlarmState::ReturnedUnacknowledged:
        return QCoreApplication::translate("ChannelAlarm", "Returned unacknowledged");
    case AlarmState::Shelved:
        return QCoreApplication::translate("ChannelAlarm", "Shelved");
    case AlarmState::OutOfService:
        return QCoreApplication::translate("ChannelAlarm", "Out of service");
    }
    return QCoreApplication::translate("ChannelAlarm", "Normal");
}

// Values enter an alarm level once they have stayed in it for its On Delay, and return once
// they have stayed out of it for its Off Delay and one lies a Deadband beyond its range. A
// move from one alarm level straight into another waits for the new level's On Delay.
ChannelAlarm::Changes ChannelAlarm::takeValue(const AlertLevel *level, double x)
{
    return takeValue(level, x, clock->wallMs());
}

ChannelAlarm::Changes ChannelAlarm::takeValue(const AlertLevel *level, double x, qint64 atMs)
{
    Changes changes;
    const qint64 now = clock->monotonicMs();
    const AlertLevel *alarmLevel = level && level->isAlarm() ? level : nullptr;
    if (alarmLevel && alarmLevel == active) {
        pending = nullptr;
        outSince = -1;
        return changes;
    }
    if (alarmLevel) {
        if (pending != alarmLevel) {
            pending = alarmLevel;
            pendingSince = now;
        }
        // With an On Delay of 5000 and the first value in the level at 1000, a value at 5999 still
        // waits and one at 6000 enters. A delay of 0 enters at the first value.
        if (now - pendingSince >= alarmLevel->OnDelay) {
            pending = nullptr;
            enter(alarmLevel, atMs, changes);
        }
        return changes;
    }
    pending = nullptr;
    if (!active)
        return changes;
    if (outSince < 0)
        outSince = now;
    if (now - outSince >= active->OffDelay && active->clearlyOutside(x))
        leave(atMs, changes);
    return changes;
}

void ChannelAlarm::enter(const AlertLevel *level, qint64 atMs, Changes &changes)
{
    const bool moved = active != nullptr;
    active = level;
    outSince = -1;
    // While shelved or out of service the active level is still followed, without a change, so
    // that endSuppression() knows whether to raise an alarm.
    if (suppression != Suppression::None)
        return;
    // The smaller number is the higher priority. With 2 latched, entering 1 raises a new alarm;
    // entering 3 keeps the latch and its acknowledgement, and is told as Changed when it comes
    // from another alarm level, as Entered when it comes from outside.
    if (!latched || level->alarmPriority() < latched->alarmPriority()) {
        raise(level, atMs, changes);
        return;
    }
    if (moved) {
        changes.push_back(changeAt(atMs, AlarmChange::Kind::Changed, level));
        return;
    }
    // Back in alarm while the latch still waits for its acknowledgement: the same alarm.
    noteEntry();
    changes.push_back(changeAt(atMs, AlarmChange::Kind::Entered, level));
}

void ChannelAlarm::raise(const AlertLevel *level, qint64 atMs, Changes &changes)
{
    latched = level;
    enteredAt = atMs;
    acknowledged = false;
    noteEntry();
    AlarmChange raised = changeAt(atMs, AlarmChange::Kind::Entered, level);
    raised.raised = true;
    changes.push_back(raised);
}

void ChannelAlarm::leave(qint64 atMs, Changes &changes)
{
    const AlertLevel *left = active;
    active = nullptr;
    outSince = -1;
    if (suppression != Suppression::None)
        return;
    changes.push_back(changeAt(atMs, AlarmChange::Kind::Left, left));
    // An acknowledged alarm ends with the exit; an unacknowledged one keeps its latch until
    // acknowledge() releases it.
    if (acknowledged)
        latched = nullptr;
}

void ChannelAlarm::noteEntry()
{
    const qint64 now = clock->monotonicMs();
    if (now - lastEntry >= chatterQuietMs)
        chatters = false;
    entries.push_back(now);
    // The entry just pushed is 0 ms old, so the deque cannot run empty here. Entries at 0, 30 and
    // 60 seconds all still count, which makes three and starts the chattering.
    while (now - entries.front() > chatterWindowMs)
        entries.pop_front();
    lastEntry = now;
    if (int(entries.size()) >= chatterEntries)
        chatters = true;
}

ChannelAlarm::Changes ChannelAlarm::acknowledge(const AlarmAction &by)
{
    if (!unacknowledged())
        return {};
    acknowledged = true;
    // The change is made before the latch is released, because it carries the latched level.
    Changes changes { change(AlarmChange::Kind::Acknowledged, latched, by) };
    if (!active)
        latched = nullptr;
    return changes;
}

ChannelAlarm::Changes ChannelAlarm::shelve(qint64 durationMs, const AlarmAction &by)
{
    // A shelf cannot replace out of service, which only returnToService() ends. Shelving a shelved
    // channel again is accepted and restarts its term.
    if (by.comment.isEmpty() || durationMs <= 0 || suppression == Suppression::OutOfService)
        return {};
    suppression = Suppression::Shelved;
    // The monotonic end decides when the shelf is over, so setting the system's time neither
    // shortens nor stretches it; the wall time is there for shelvedUntilMs().
    shelvedUntil = clock->monotonicMs() + durationMs;
    shelvedUntilWall = clock->wallMs() + durationMs;
    reason = by.comment;
    latched = nullptr;
    return { change(AlarmChange::Kind::Shelved, active, by) };
}

ChannelAlarm::Changes ChannelAlarm::unshelve(const AlarmAction &by)
{
    if (suppression != Suppression::Shelved)
        return {};
    return endSuppression(AlarmChange::Kind::Unshelved, by);
}

ChannelAlarm::Changes ChannelAlarm::takeOutOfService(const AlarmAction &by)
{
    // A shelved channel may go out of service: its shelf then ends with no Unshelved change, and
    // review() leaves the channel alone.
    if (by.comment.isEmpty() || suppression == Suppression::OutOfService)
        return {};
    suppression = Suppression::OutOfService;
    reason = by.comment;
    latched = nullptr;
    return { change(AlarmChange::Kind::OutOfService, active, by) };
}

ChannelAlarm::Changes ChannelAlarm::returnToService(const AlarmAction &by)
{
    if (suppression != Suppression::OutOfService)
        return {};
    return endSuppression(AlarmChange::Kind::ReturnedToService, by);
}

// Back among the live alarms: values that are in an alarm level raise a new one.
ChannelAlarm::Changes ChannelAlarm::endSuppression(AlarmChange::Kind kind, const AlarmAction &by)
{
    suppression = Suppression::None;
    reason.clear();
    // The end of the suppression is listed before the entry that may follow it. That entry is
    // dated now, not when the values reached the level.
    Changes changes { change(kind, active, by) };
    if (active)
        raise(active, clock->wallMs(), changes);
    return changes;
}

ChannelAlarm::Changes ChannelAlarm::review()
{
    if (suppression == Suppression::Shelved && clock->monotonicMs() >= shelvedUntil)
        return endSuppression(AlarmChange::Kind::Unshelved, AlarmAction());
    return {};
}

void ChannelAlarm::restoreLatch(const AlertLevel *level, qint64 enteredMs)
{
    // What this run already knows wins over the latch of a former one. Nothing is returned for the
    // journal, and the restored entry does not count towards chattering.
    if (!level || state() != AlarmState::Normal || active)
        return;
    latched = level;
    enteredAt = enteredMs;
    acknowledged = false;
}

AlarmState ChannelAlarm::state() const
{
    if (suppression == Suppression::OutOfService)
        return AlarmState::OutOfService;
    if (suppression == Suppression::Shelved)
        return AlarmState::Shelved;
    if (!latched)
        return AlarmState::Normal;
    if (active)
        return acknowledged ? AlarmState::Acknowledged : AlarmState::Unacknowledged;
    // A latch that was acknowledged after its return is gone: only the unacknowledged stay.
    return AlarmState::ReturnedUnacknowledged;
}

int ChannelAlarm::latchedPriority() const
{
    return latched ? latched->alarmPriority() : 0;
}

// The title, the status line and the alarms out of view ask every alarm for it at each change
// of any: the local time is worked out once per latch, not at each of those.
QString ChannelAlarm::label() const
{
    if (!latched)
        return QString();
    // Both are compared because the same level can latch again at another time.
    if (labelled.level != latched || labelled.enteredMs != enteredAt) {
        labelled.level = latched;
        labelled.enteredMs = enteredAt;
        labelled.text = latched->Name + QLatin1Char(' ')
            + QDateTime::fromMSecsSinceEpoch(enteredAt).toString(QStringLiteral("HH:mm:ss"));
    }
    return labelled.text;
}

bool ChannelAlarm::chattering() const
{
    // The flag itself is cleared only at a later entry, so the quiet time is tested here as well.
    return chatters && clock->monotonicMs() - lastEntry < chatterQuietMs;
}

qint64 ChannelAlarm::shelvedUntilMs() const
{
    return suppression == Suppression::Shelved ? shelvedUntilWall : 0;
}

AlarmChange ChannelAlarm::changeAt(qint64 atMs, AlarmChange::Kind kind,
                                   const AlertLevel *level) const
{
    AlarmChange made = change(kind, level);
    made.atMs = atMs;
    return made;
}

AlarmChange ChannelAlarm::change(AlarmChange::Kind kind, const AlertLevel *level,
                                 const AlarmAction &by) const
{
    AlarmChange made;
    made.kind = kind;
    made.atMs = clock->wallMs();
    made.level = level;
    made.by = by;
    return made;
}
