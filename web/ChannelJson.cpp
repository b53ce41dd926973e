#include "web/ChannelJson.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "channel/ReadoutDigits.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"

#include <QJsonArray>

namespace {

// The state in the words of the alarm states that control rooms use (AlarmState), from what
// the channel's state keeps of its alarm today.
QString alarmStateWord(const ChannelState::Alarm &alarm)
{
    if (!alarm.level)
        return QStringLiteral("normal");
    if (alarm.standing)
        return alarm.unacknowledged ? QStringLiteral("unacknowledged")
                                    : QStringLiteral("acknowledged");
    return alarm.unacknowledged ? QStringLiteral("returned unacknowledged")
                                : QStringLiteral("normal");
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
    const ChannelState::Alarm &alarm = state.alarm();
    QJsonObject json { { QStringLiteral("state"), alarmStateWord(alarm) },
                       { QStringLiteral("standing"), alarm.standing } };
    if (alarm.level) {
        json.insert(QStringLiteral("priority"), alarm.level->alarmPriority());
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
