#include "channel/ChannelAlarmHistory.h"

#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "history/AlarmHistory.h"

namespace {

// The trend marks entries (a move to another alarm level among them), exits and
// acknowledgements; the rest is the journal's.
bool markKind(AlarmChange::Kind kind, AlarmMark::Kind *mark)
{
    switch (kind) {
    case AlarmChange::Kind::Entered:
    case AlarmChange::Kind::Changed:
        *mark = AlarmMark::Kind::Entered;
        return true;
    case AlarmChange::Kind::Left:
        *mark = AlarmMark::Kind::Left;
        return true;
    case AlarmChange::Kind::Acknowledged:
        *mark = AlarmMark::Kind::Acknowledged;
        return true;
    default:
        return false;
    }
}

} // namespace

namespace ChannelAlarmHistory {

AlarmHistory *keep(ChannelState &state)
{
    if (auto *history = state.findChild<AlarmHistory *>(QString(), Qt::FindDirectChildrenOnly))
        return history;
    auto *history = new AlarmHistory(&state);
    // A move to another alarm level, of the same priority or a higher one, reads on the
    // trend as the exit from one and the entry into the other.
    QObject::connect(&state, &ChannelState::alarmChanged, history,
                     [history, in = QString()](const AlarmChange &change) mutable {
                         AlarmMark::Kind mark;
                         if (!markKind(change.kind, &mark))
                             return;
                         const QString name = change.level ? change.level->Name : QString();
                         if (mark == AlarmMark::Kind::Entered && !in.isEmpty())
                             history->append({ change.atMs, AlarmMark::Kind::Left, in });
                         if (mark != AlarmMark::Kind::Acknowledged)
                             in = mark == AlarmMark::Kind::Entered ? name : QString();
                         history->append({ change.atMs, mark, name });
                     });
    return history;
}

const AlarmHistory *kept(const ChannelState &state)
{
    return state.findChild<const AlarmHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace ChannelAlarmHistory
