#include "session/AlarmBoard.h"

#include "channel/Channel.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"

#include <algorithm>

AlarmBoard::AlarmBoard(const QVector<Channel *> &channels, const Clock *clock, QObject *parent)
    : QObject(parent)
    , channels(channels)
    , clock(clock)
{
    for (const Channel *channel : channels) {
        connect(
            channel->state(), &ChannelState::alarmChanged, this,
            [this, channel](AlarmEvent::Kind kind, qint64 atMs) { record(channel, kind, atMs); });
    }
}

void AlarmBoard::record(const Channel *channel, AlarmEvent::Kind kind, qint64 atMs)
{
    const ChannelState *state = channel->state();
    AlarmEvent event;
    event.timeMs = atMs;
    event.moduleName = channel->moduleName();
    event.chAddress = channel->chAddress();
    event.kind = kind;
    event.level = state->alarm().level->Level;
    event.levelName = state->alarm().level->Name;
    event.raw = state->last() ? state->last()->raw : QString();
    emit happened(event);
    emit changed();
}

QVector<const Channel *> AlarmBoard::unacknowledged() const
{
    QVector<const Channel *> raised;
    for (const Channel *channel : channels) {
        if (channel->state()->alarm().unacknowledged)
            raised.append(channel);
    }
    std::stable_sort(raised.begin(), raised.end(), [](const Channel *a, const Channel *b) {
        return a->state()->alarm().enteredMs > b->state()->alarm().enteredMs;
    });
    return raised;
}

int AlarmBoard::unacknowledgedCount() const
{
    return int(std::count_if(channels.cbegin(), channels.cend(), [](const Channel *channel) {
        return channel->state()->alarm().unacknowledged;
    }));
}

QString AlarmBoard::summary() const
{
    QStringList alarms;
    for (const Channel *channel : unacknowledged())
        alarms << channel->moduleName() + QLatin1Char(' ') + channel->state()->alarm().label();
    return alarms.join(QStringLiteral(", "));
}

QSet<QString> AlarmBoard::unacknowledgedLevels() const
{
    QSet<QString> levels;
    for (const Channel *channel : channels) {
        if (channel->state()->alarm().unacknowledged)
            levels.insert(channel->state()->alarm().level->Name);
    }
    return levels;
}

void AlarmBoard::acknowledgeAll()
{
    const qint64 now = clock->wallMs();
    for (Channel *channel : channels)
        channel->state()->acknowledge(now);
}
