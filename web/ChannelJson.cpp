/*
 * Streams a channel's state into the JSON writer member by member, with no object tree built in
 * between. The public function writes the outer object and its keys, and the helpers fill in the
 * nested values. Each helper must write exactly one value, since its key is already out; that is
 * why a missing level or value becomes null. Members are written in alphabetical order by hand, so
 * a new one has to be put in its place.
 */
#include "web/ChannelJson.h"

#include "channel/Channel.h"
#include "channel/ChannelAlarm.h"
#include "channel/ChannelState.h"
#include "channel/ReadoutDigits.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "web/JsonWriter.h"

namespace {

// The alarm's state in the words that control rooms use for it.
QString alarmStateWord(AlarmState state)
{
    // There is no default case, so a compiler can warn when a state is added without a word; until
    // then it would read "normal".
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

void writeAlarm(JsonWriter &json, const ChannelState &state)
{
    const ChannelAlarm &alarm = state.alarm();
    json.beginObject();
    // The label and priority hang on the latched level, "standing" on the active one, so an alarm
    // can be named here while its value no longer stands in it.
    if (alarm.latchedLevel()) {
        json.key("label");
        json.value(alarm.label());
        json.key("priority");
        json.value(alarm.latchedPriority());
    }
    json.key("standing");
    json.value(alarm.activeLevel() != nullptr);
    json.key("state");
    json.value(alarmStateWord(alarm.state()));
    json.endObject();
}

// "#rrggbb", as QColor::name() gives it, without a string of its own.
void writeColor(JsonWriter &json, const QColor &color)
{
    const char *const hex = "0123456789abcdef";
    // Exactly seven characters with no terminating zero, which is why the length is passed along.
    // A red of 230 is 14 * 16 + 6 and gives "e6".
    char text[7] = { '#' };
    const int parts[] = { color.red(), color.green(), color.blue() };
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = hex[parts[i] >> 4];
        text[2 + 2 * i] = hex[parts[i] & 0xf];
    }
    json.asciiValue(text, int(sizeof text));
}

void writeLevel(JsonWriter &json, const AlertLevel *level)
{
    if (!level) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("color");
    writeColor(json, level->Color);
    json.key("name");
    json.value(level->Name);
    json.key("number");
    json.value(level->Level);
    json.endObject();
}

void writeTrace(JsonWriter &json, const ValueTrail &trail, quint64 takenBefore)
{
    const quint64 taken = trail.takenCount();
    // The smaller count is subtracted, as the unsigned difference would wrap if the caller's count
    // were ahead of the channel's.
    const quint64 fresh = taken - qMin(takenBefore, taken);
    const bool whole = takenBefore == 0 || fresh >= quint64(trail.size());
    json.beginObject();
    json.key("taken");
    json.value(double(taken));
    json.key("values");
    json.beginArray();
    // With 250 taken, 200 kept and 240 known to the caller, 10 are fresh and the loop starts at
    // 190. With 40 known, 210 are fresh, more than are kept, so all go out as whole. The cast
    // fits, because fresh is below the trail's size whenever it is used.
    for (int i = whole ? 0 : trail.size() - int(fresh); i < trail.size(); ++i)
        json.value(trail.at(i).value);
    json.endArray();
    json.key("whole");
    json.value(whole);
    json.endObject();
}

void writeValue(JsonWriter &json, const ChannelState &state)
{
    const TakenValue *last = state.last();
    if (!last) {
        json.null();
        return;
    }
    // Read once, so that the number and both readout texts come from the same value.
    const double v = state.displayValue();
    json.beginObject();
    json.key("arrivalMs");
    // A double holds whole numbers exactly up to 2^53, far beyond any present time in
    // milliseconds.
    json.value(double(last->arrivalMs));
    json.key("display");
    json.value(v);
    json.key("extra");
    json.value(ReadoutDigits::extra(v));
    json.key("main");
    json.value(ReadoutDigits::main(v));
    json.key("raw");
    json.value(last->raw);
    json.endObject();
}

} // namespace

void ChannelJson::write(JsonWriter &json, const Channel &channel, int index,
                        const ModuleConfig *module, quint64 takenBefore)
{
    // The channel must have a state: it is dereferenced unchecked.
    const ChannelState &state = *channel.state();
    json.beginObject();
    json.key("alarm");
    writeAlarm(json, state);
    // The members that need a module are spread over several such blocks to keep the alphabetical
    // order; without one they are left out, not written as null.
    if (module) {
        json.key("chAddress");
        json.value(channel.chAddress());
        json.key("column");
        json.value(module->cell.column);
    }
    json.key("error");
    json.value(state.errorText());
    if (module) {
        json.key("id");
        json.value(channel.identity().id);
    }
    json.key("index");
    json.value(index);
    json.key("level");
    writeLevel(json, state.level());
    if (module) {
        json.key("moduleName");
        json.value(channel.moduleName());
        json.key("row");
        json.value(module->cell.row);
    }
    json.key("stale");
    json.value(state.staleReason());
    json.key("trace");
    writeTrace(json, state.history(), takenBefore);
    json.key("value");
    writeValue(json, state);
    json.endObject();
}
