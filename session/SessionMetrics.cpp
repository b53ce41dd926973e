/*
 * Builds a snapshot of the connection or of one channel whenever it is asked, reading the figures
 * live from the connection watch, the alarm board and the channel's state. Only the loss count is
 * gathered here, raised by the client's link signal between the calls. Both reading methods are
 * const and keep nothing, so they may be called in any order and as often as wanted.
 */
#include "session/SessionMetrics.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "session/AlarmBoard.h"
#include "session/ConnectionWatch.h"

#include <QCoreApplication>

SessionMetrics::SessionMetrics(const QVector<Channel *> &channels, const ConnectionWatch *watch,
                               Kovra *kovra, Clock *clock, QObject *parent)
    : QObject(parent)
    , channels(channels)
    , watch(watch)
    , clock(clock)
{
    // Losses before this object exists are not counted. With this as the context object, the
    // connection ends when it is destroyed.
    connect(kovra, &Kovra::LinkStateChanged, this, [this](Kovra::LinkState state) {
        if (state == Kovra::LinkState::Lost)
            ++losses;
    });
}

ProcessMetrics SessionMetrics::process() const
{
    ProcessMetrics metrics;
    metrics.connected = watch->loggedIn();
    metrics.connectionLossesTotal = losses;
    metrics.disconnectedSinceMs = watch->blindSinceMs();
    metrics.version = QCoreApplication::applicationVersion();
    // Without a board both alarm fields keep the defaults of ProcessMetrics.
    if (alarms) {
        metrics.alarmFlood = alarms->flooding();
        metrics.alarmsRaisedTotal = alarms->raisedByPriority();
    }
    return metrics;
}

ChannelMetrics SessionMetrics::channel(int index) const
{
    // The index must lie from 0 to channelCount() - 1, as at() does not extend the vector.
    const Channel *channel = channels.at(index);
    const ChannelState *state = channel->state();
    ChannelMetrics metrics;
    metrics.module = channel->moduleName();
    metrics.id = state->moduleId();
    metrics.address = channel->chAddress();
    // Without a last value these four fields keep their defaults. Dividing by 1000.0 keeps the
    // fraction: 1500 ms give 1.5 s.
    if (const TakenValue *last = state->last()) {
        metrics.hasValue = true;
        metrics.value = last->value;
        metrics.rawText = last->raw;
        metrics.ageSeconds = (clock->wallMs() - last->arrivalMs) / 1000.0;
    }
    metrics.level = state->level() ? state->level()->Level : 0;
    metrics.stale = !state->staleReason().isEmpty();
    metrics.unacknowledged = state->alarm().unacknowledged();
    metrics.acknowledgeable = acknowledgeable;
    metrics.alarmState = int(state->alarm().state());
    metrics.alarmPriority = state->alarm().latchedPriority();
    metrics.counters.valuesTotal = state->valuesTaken();
    metrics.counters.levelAlertsTotal = state->levelAlertsSent();
    metrics.counters.errorAnswersTotal = state->errorAnswers();
    return metrics;
}
