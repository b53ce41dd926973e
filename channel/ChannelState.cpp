/*
 * Takes each raw value through scaling, level lookup, blink, histories and alarm, then announces
 * it. Operator actions take a shorter path: the alarm returns its changes, tell() emits them in
 * order, and changed() follows when there were any. Two timers run on the given clock: one repeats
 * while a blinking level is followed, the other fires once when a shelving is due. The full scale
 * and the level table apply to the values pushed after they are set.
 */
#include "channel/ChannelState.h"

#include "channel/ChannelAlarmHistory.h"
#include "clock/Clock.h"
#include "clock/ClockTimer.h"
#include "config/AlertLevel.h"
#include "history/ChannelHistory.h"

#include <limits>

ChannelState::ChannelState(QObject *parent)
    : ChannelState(Clock::system(), parent)
{
}

ChannelState::ChannelState(Clock *clock, QObject *parent)
    : QObject(parent)
    , clock(clock)
    , blinkTimer(new ClockTimer(clock, this))
    , alarmState(clock)
    , shelfTimer(new ClockTimer(clock, this))
{
    qRegisterMetaType<AlarmChange>();
    connect(blinkTimer, &ClockTimer::timeout, this, &ChannelState::alarmCycle);
    blinkTimer->setInterval(10);
    shelfTimer->setSingleShot(true);
    connect(shelfTimer, &ClockTimer::timeout, this, &ChannelState::reviewAlarm);
}

void ChannelState::setFullScale(double fullScale)
{
    scale = fullScale;
}

void ChannelState::setModuleId(const QString &moduleId)
{
    id = moduleId;
}

void ChannelState::setLevelTable(const AlertLevelTable *table)
{
    levels = table;
}

void ChannelState::pushValue(const QString &rawText, double raw, qint64 arrivalMs)
{
    value = normalised(raw);
    matched = find(value);
    // A value outside every level leaves a running blink and its alerts going.
    if (matched)
        follow(*matched);
    TakenValue taken;
    taken.arrivalMs = arrivalMs;
    taken.raw = rawText;
    taken.value = value;
    if (matched) {
        taken.level = matched->Level;
        taken.levelName = matched->Name;
    }
    trail.take(taken);
    if (longHistory)
        longHistory->append(arrivalMs, raw, value, taken.level);
    ages.valueCame(clock->monotonicMs());
    // Cleared directly, not through setStaleReason(), so that changed() goes out below, once the
    // alarm has taken the value too.
    stale.clear();
    // An entry or an exit is dated with the value that made it.
    tell(alarmState.takeValue(matched, value, arrivalMs));
    emit changed();
    emit this->taken(*trail.last());
}

void ChannelState::keepHistory(int hours)
{
    // A second call discards the former history with its values, so a pointer got earlier from
    // keptHistory() must not be used after it. The alarm history is kept on.
    delete longHistory;
    longHistory = new ChannelHistory(hours, this);
    ChannelAlarmHistory::keep(*this);
}

void ChannelState::markGap(GapReason reason)
{
    if (longHistory)
        longHistory->beginGap(clock->wallMs(), reason);
}

void ChannelState::acknowledge(const AlarmAction &by)
{
    const ChannelAlarm::Changes changes = alarmState.acknowledge(by);
    tell(changes);
    if (!changes.empty())
        emit changed();
}

void ChannelState::shelve(qint64 durationMs, const AlarmAction &by)
{
    const ChannelAlarm::Changes changes = alarmState.shelve(durationMs, by);
    // A refused shelving leaves the timer of one already running untouched.
    if (changes.empty())
        return;
    // The timer takes an int, at most about 24.8 days. A shelving of 30 days, 2,592,000,000 ms,
    // first runs 2,147,483,647 ms, and reviewAlarm() then starts the remaining 444,516,353.
    shelfTimer->start(int(qMin<qint64>(durationMs, std::numeric_limits<int>::max())));
    tell(changes);
    emit changed();
}

void ChannelState::unshelve(const AlarmAction &by)
{
    shelfTimer->stop();
    const ChannelAlarm::Changes changes = alarmState.unshelve(by);
    tell(changes);
    if (!changes.empty())
        emit changed();
}

void ChannelState::takeOutOfService(const AlarmAction &by)
{
    shelfTimer->stop();
    const ChannelAlarm::Changes changes = alarmState.takeOutOfService(by);
    tell(changes);
    if (!changes.empty())
        emit changed();
}

void ChannelState::returnToService(const AlarmAction &by)
{
    const ChannelAlarm::Changes changes = alarmState.returnToService(by);
    tell(changes);
    if (!changes.empty())
        emit changed();
}

void ChannelState::restoreAlarm(const AlertLevel *level, qint64 enteredMs)
{
    alarmState.restoreLatch(level, enteredMs);
    // No alarmChanged goes out for a restored alarm, so whoever follows that signal is not told of
    // a new entry.
    emit changed();
}

// The shelf's timer is due: the alarm comes back, or, when the timer ran short of a very
// long shelving, waits on.
void ChannelState::reviewAlarm()
{
    const ChannelAlarm::Changes changes = alarmState.review();
    if (alarmState.state() == AlarmState::Shelved) {
        // The shelf ends by the monotonic clock but the rest is reckoned in wall time, which may
        // have been set ahead; the lower bound of 1 ms then makes the timer ask again shortly.
        const qint64 left = alarmState.shelvedUntilMs() - clock->wallMs();
        shelfTimer->start(int(qBound<qint64>(1, left, std::numeric_limits<int>::max())));
    }
    tell(changes);
    if (!changes.empty())
        emit changed();
}

void ChannelState::tell(const ChannelAlarm::Changes &changes)
{
    for (const AlarmChange &change : changes)
        emit alarmChanged(change);
}

int ChannelState::lookupLevel(double v, bool *eventOnActivated)
{
    // For the value just taken, pushValue() has already found the level and followed it. With no
    // match eventOnActivated is not written, so the caller has to initialise it.
    const bool justTaken = hasValue() && v == value;
    const AlertLevel *match = justTaken ? matched : find(v);
    if (!match)
        return 0;
    if (!justTaken)
        follow(*match);
    *eventOnActivated = match->EventOnActivated;
    return match->Level;
}

const AlertLevel *ChannelState::find(double v) const
{
    return levels ? levels->find(v) : nullptr;
}

// A steady level stops the blink. A blink that is already running keeps its period and phase,
// even when the value has moved on to another blinking level.
void ChannelState::follow(const AlertLevel &match)
{
    if (!match.Brink) {
        if (blinkTimer->isActive()) {
            phase = 0;
            blinkTimer->stop();
        }
    } else if (!blinkTimer->isActive()) {
        phase = 0;
        blinkTimer->setInterval(match.blinkInterval());
        blinkTimer->start();
    }
    // Set even when a running blink keeps its period, so the alerts obey the new level at once.
    alertOnCycle = match.EventWCycle;
}

bool ChannelState::blinking() const
{
    return blinkTimer->isActive();
}

int ChannelState::blinkInterval() const
{
    return blinkTimer->interval();
}

void ChannelState::alarmCycle()
{
    phase = phase + 1 > 1 ? 0 : phase + 1;
    // The alert goes out at both phases, so twice in a full colour cycle.
    if (alertOnCycle)
        emit alert();
}

void ChannelState::setStaleReason(const QString &reason)
{
    if (reason == stale)
        return;
    stale = reason;
    emit changed();
}

void ChannelState::noteErrorAnswer(const QString &text)
{
    // Repeats of the same text are counted too, though setErrorText() then emits nothing.
    ++errorsSeen;
    setErrorText(text);
}

void ChannelState::setErrorText(const QString &text)
{
    if (text == error)
        return;
    error = text;
    emit changed();
}
