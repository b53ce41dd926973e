/*
 * Reviews all channels on a timer tick or a connection change, and derives from their newest news
 * whether the logged-in server has gone silent. The silence text is kept between reviews, so that
 * the signal goes out only when it changes.
 */
#include "session/ValueWatch.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "channel/ValueAge.h"
#include "device/ChannelDriver.h"
#include "session/ConnectionWatch.h"

ValueWatch::ValueWatch(const QVector<ChannelDriver *> &drivers, const SupervisionConfig &config,
                       Clock *clock, QObject *parent)
    : QObject(parent)
    , drivers(drivers)
    , config(config)
    , clock(clock)
    , timer(clock)
{
    connect(&timer, &ClockTimer::timeout, this, &ValueWatch::review);
    // Without an age limit and a watchdog, only the connection changes what views show.
    if (config.staleAfterMs > 0 || config.valueTimeoutMs > 0)
        timer.start(reviewIntervalMs);
}

void ValueWatch::setConnection(bool isLoggedIn, const QString &state)
{
    loggedIn = isLoggedIn;
    // Every channel gets the new state before the review, which may emit silenceChanged().
    for (ChannelDriver *driver : drivers)
        driver->channel()->setConnectionState(state);
    review();
}

void ValueWatch::review()
{
    const qint64 now = clock->monotonicMs();
    qint64 lastNews = 0;
    for (ChannelDriver *driver : drivers) {
        driver->review(now, loggedIn, config.staleAfterMs, config.valueTimeoutMs);
        // The newest news of all channels counts, so one lively channel is enough to prevent the
        // silence.
        lastNews = std::max(lastNews, driver->channel()->state()->age().lastNews());
    }
    // With a limit of 10000 ms and news 12500 ms old, the text says 12 s, as the division drops
    // the rest.
    const qint64 quietMs = now - lastNews;
    const QString silence
        = loggedIn && !drivers.isEmpty() && config.staleAfterMs > 0 && quietMs > config.staleAfterMs
        ? tr("logged in, no values for %1 s").arg(quietMs / 1000)
        : QString();
    if (silence == silent)
        return;
    // The seconds change the text as the silence lasts; only its start is logged.
    if (silent.isEmpty())
        qCWarning(lcConnection).noquote() << silence;
    silent = silence;
    emit silenceChanged();
}
