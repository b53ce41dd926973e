/*
 * Gathers metrics on request from the panels' channel states and the connection watch. Only the
 * count of losses is kept here, raised by the link's signal; everything else is read at the moment
 * of the call.
 */
#include "SessionMetrics.h"

#include "AlertLevel.h"
#include "ChannelState.h"
#include "ConnectionWatch.h"
#include "aIC.h"

#include <QCoreApplication>

SessionMetrics::SessionMetrics(const QVector<aIC *> &panels, const ConnectionWatch *watch,
                               Kovra *kovra, Clock *clock, QObject *parent)
    : QObject(parent)
    , panels(panels)
    , watch(watch)
    , clock(clock)
{
    // Counts each Lost signal from the construction on; losses before that are not included.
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
    return metrics;
}

ChannelMetrics SessionMetrics::channel(int index) const
{
    // `index` is a position in `panels` and must be within its range.
    const aIC *panel = panels.at(index);
    const ChannelState *state = panel->channel();
    ChannelMetrics metrics;
    metrics.module = panel->moduleName();
    metrics.id = state->moduleId();
    metrics.address = panel->channelAddress();
    // Null before a first value; the value, text and age then keep the defaults of ChannelMetrics.
    if (const TakenValue *last = state->last()) {
        metrics.hasValue = true;
        metrics.value = last->value;
        metrics.rawText = last->raw;
        // Milliseconds to seconds, with the fraction kept: 2500 ms give 2.5.
        metrics.ageSeconds = (clock->wallMs() - last->arrivalMs) / 1000.0;
    }
    // 0 stands for no level reached.
    metrics.level = state->level() ? state->level()->Level : 0;
    metrics.stale = !state->staleReason().isEmpty();
    metrics.unacknowledged = state->alarm().unacknowledged;
    metrics.counters.valuesTotal = state->valuesTaken();
    metrics.counters.levelAlertsTotal = state->levelAlertsSent();
    metrics.counters.errorAnswersTotal = state->errorAnswers();
    return metrics;
}
