#pragma once

#include <QtGlobal>

class Channel;
class JsonWriter;
struct ModuleConfig;

// The web view's picture of a channel, as JSON (schema in the README).
namespace ChannelJson {

// One channel as an object, its members in the order QJsonObject gives them:
// - the alarm as the page shows it: its state ("normal", "unacknowledged", "acknowledged",
//   ...) and whether the value still stands in it, with its priority (1 urgent to 4 low)
//   and label while one is latched: the one place that reads the alarm of a
//   channel state;
// - the error, its index in the session's order, the level, the stale reason;
// - the trace's values taken after the first `takenBefore` of the channel's count (all 200
//   kept when that is 0 or too long ago), with the count they end at;
// - the value (the readout's texts, raw text and time);
// - with `module`, its identity and place: module name, id, channel address, row and column.
void write(JsonWriter &json, const Channel &channel, int index, const ModuleConfig *module,
           quint64 takenBefore = 0);

} // namespace ChannelJson
