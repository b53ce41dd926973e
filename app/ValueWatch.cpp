/*
 * Passes the connection's state and the age limits to every panel, on a timer and at once when the
 * connection changes.
 */
#include "ValueWatch.h"

#include "ValueAge.h"
#include "aIC.h"

ValueWatch::ValueWatch(const QVector<aIC *> &panels, const SupervisionConfig &config,
                       QObject *parent)
    : QObject(parent)
    , panels(panels)
    , config(config)
{
    connect(&timer, &QTimer::timeout, this, &ValueWatch::review);
    // Without an age limit and a watchdog, only the connection changes what panels show.
    if (config.staleAfterMs > 0 || config.valueTimeoutMs > 0)
        timer.start(reviewIntervalMs);
}

void ValueWatch::setConnection(bool isLoggedIn, const QString &state)
{
    // Stored before review(), which hands it to the panels.
    loggedIn = isLoggedIn;
    for (aIC *panel : panels)
        panel->setConnectionState(state);
    review();
}

void ValueWatch::review()
{
    // One time for all panels, so that they are judged at the same moment.
    const qint64 now = ValueAge::now();
    for (aIC *panel : panels)
        panel->review(now, loggedIn, config.staleAfterMs, config.valueTimeoutMs);
}
