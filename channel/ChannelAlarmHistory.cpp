#include "channel/ChannelAlarmHistory.h"

#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "history/AlarmHistory.h"

namespace {

AlarmMark::Kind markKind(ChannelState::AlarmEvent event)
{
    switch (event) {
    case ChannelState::AlarmEvent::Entered:
        return AlarmMark::Kind::Entered;
    case ChannelState::AlarmEvent::Left:
        return AlarmMark::Kind::Left;
    case ChannelState::AlarmEvent::Acknowledged:
        return AlarmMark::Kind::Acknowledged;
    }
    return AlarmMark::Kind::Entered;
}

} // namespace

namespace ChannelAlarmHistory {

AlarmHistory *keep(ChannelState &state)
{
    if (auto *history = state.findChild<AlarmHistory *>(QString(), Qt::FindDirectChildrenOnly))
        return history;
    auto *history = new AlarmHistory(&state);
    const ChannelState *source = &state;
    QObject::connect(
        &state, &ChannelState::alarmChanged, history,
        [history, source](ChannelState::AlarmEvent event, qint64 atMs) {
            const AlertLevel *level = source->alarm().level;
            history->append({ atMs, markKind(event), level ? level->Name : QString() });
        });
    return history;
}

const AlarmHistory *kept(const ChannelState &state)
{
    return state.findChild<const AlarmHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace ChannelAlarmHistory
