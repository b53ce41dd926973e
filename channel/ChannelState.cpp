#include "channel/ChannelState.h"

#include "channel/ChannelAlarmHistory.h"
#include "clock/Clock.h"
#include "clock/ClockTimer.h"
#include "config/AlertLevel.h"
#include "history/ChannelHistory.h"

#include <QDateTime>

ChannelState::ChannelState(QObject *parent)
    : ChannelState(Clock::system(), parent)
{
}

ChannelState::ChannelState(Clock *clock, QObject *parent)
    : QObject(parent)
    , clock(clock)
    , blinkTimer(new ClockTimer(clock, this))
{
    // The signal's argument is named as ChannelState declares it, for queued connections.
    qRegisterMetaType<AlarmEvent>("ChannelState::AlarmEvent");
    connect(blinkTimer, &ClockTimer::timeout, this, &ChannelState::alarmCycle);
    blinkTimer->setInterval(10);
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
    stale.clear();
    followAlarm(arrivalMs);
    emit changed();
    emit this->taken(*trail.last());
}

// Leaving the alarm level and entering one are told in that order, so that a move from one
// alarm level straight into another reads as both.
void ChannelState::followAlarm(qint64 atMs)
{
    const bool inAlarmLevel = matched && matched->Brink;
    if (alarmState.standing && alarmState.level != matched) {
        alarmState.standing = false;
        emit alarmChanged(AlarmEvent::Left, atMs);
    }
    if (inAlarmLevel && !alarmState.standing) {
        alarmState = Alarm { matched, atMs, true, true };
        emit alarmChanged(AlarmEvent::Entered, atMs);
    }
}

void ChannelState::keepHistory(int hours)
{
    delete longHistory;
    longHistory = new ChannelHistory(hours, this);
    ChannelAlarmHistory::keep(*this);
}

void ChannelState::markGap(GapReason reason)
{
    if (longHistory)
        longHistory->beginGap(clock->wallMs(), reason);
}

QString ChannelState::Alarm::label() const
{
    if (!level)
        return QString();
    return level->Name + QLatin1Char(' ')
        + QDateTime::fromMSecsSinceEpoch(enteredMs).toString(QStringLiteral("HH:mm:ss"));
}

void ChannelState::acknowledge(qint64 atMs)
{
    if (!alarmState.unacknowledged)
        return;
    alarmState.unacknowledged = false;
    emit alarmChanged(AlarmEvent::Acknowledged, atMs);
    emit changed();
}

int ChannelState::lookupLevel(double v, bool *eventOnActivated)
{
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
