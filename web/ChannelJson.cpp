#include "web/ChannelJson.h"

#include "channel/Channel.h"
#include "channel/ChannelAlarm.h"
#include "channel/ChannelState.h"
#include "channel/ReadoutDigits.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"

#include <QJsonArray>

namespace {

// The alarm's state in the words that control rooms use for it.
QString alarmStateWord(AlarmState state)
{
    switch (state) {
    case AlarmState::Normal:
        break;
    case AlarmState::Unacknowledged:
        return QStringLiteral("unacknowledged");
    case AlarmState::Acknowledged:
        return QStringLiteral("acknowledged");
    case AlarmState::ReturnedUnacknowledged:
        return QStringLiteral("returned unacknowledged");
    case AlarmState::Shelved:
        return QStringLiteral("shelved");
    case AlarmState::OutOfService:
        return QStringLiteral("out of service");
    }
    return QStringLiteral("normal");
}

QJsonValue levelJson(const AlertLevel *level)
{
    if (!level)
        return QJsonValue::Null;
    return QJsonObject { { QStringLiteral("number"), level->Level },
                         { QStringLiteral("name"), level->Name },
                         { QStringLiteral("color"), level->Color.name() } };
}

QJsonValue valueJson(const ChannelState &state)
{
    const TakenValue *last = state.last();
    if (!last)
        return QJsonValue::Null;
    const double v = state.displayValue();
    return QJsonObject { { QStringLiteral("main"), ReadoutDigits::main(v) },
                         { QStringLiteral("extra"), ReadoutDigits::extra(v) },
                         { QStringLiteral("raw"), last->raw },
                         { QStringLiteral("display"), v },
                         { QStringLiteral("arrivalMs"), double(last->arrivalMs) } };
}

QJsonArray traceJson(const ValueTrail &trail, int from)
{
    QJsonArray values;
    for (int i = from; i < trail.size(); ++i)
        values.append(trail.at(i).value);
    return values;
}

} // namespace

QJsonObject ChannelJson::alarm(const ChannelState &state)
{
    const ChannelAlarm &alarm = state.alarm();
    QJsonObject json { { QStringLiteral("state"), alarmStateWord(alarm.state()) },
                       { QStringLiteral("standing"), alarm.activeLevel() != nullptr } };
    if (alarm.latchedLevel()) {
        json.insert(QStringLiteral("priority"), alarm.latchedPriority());
        json.insert(QStringLiteral("label"), alarm.label());
    }
    return json;
}

QJsonObject ChannelJson::identity(const Channel &channel, const ModuleConfig &module)
{
    return QJsonObject { { QStringLiteral("moduleName"), channel.moduleName() },
                         { QStringLiteral("id"), channel.identity().id },
                         { QStringLiteral("chAddress"), channel.chAddress() },
                         { QStringLiteral("row"), module.cell.row },
                         { QStringLiteral("column"), module.cell.column } };
}

QJsonObject ChannelJson::state(const ChannelState &state, quint64 takenBefore)
{
    const ValueTrail &trail = state.history();
    const quint64 taken = trail.takenCount();
    const quint64 fresh = taken - qMin(takenBefore, taken);
    const bool whole = takenBefore == 0 || fresh >= quint64(trail.size());
    QJsonObject trace { { QStringLiteral("taken"), double(taken) },
                        { QStringLiteral("whole"), whole },
                        { QStringLiteral("values"),
                          traceJson(trail, whole ? 0 : trail.size() - int(fresh)) } };
    return QJsonObject { { QStringLiteral("value"), valueJson(state) },
                         { QStringLiteral("level"), levelJson(state.level()) },
                         { QStringLiteral("stale"), state.staleReason() },
                         { QStringLiteral("error"), state.errorText() },
                         { QStringLiteral("alarm"), alarm(state) },
                         { QStringLiteral("trace"), trace } };
}
