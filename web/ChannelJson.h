#pragma once

#include <QJsonObject>
#include <QString>

class Channel;
class ChannelState;
struct ModuleConfig;

// The web view's picture of a channel, as JSON (schema in the README).
namespace ChannelJson {

// The alarm as the page shows it: its state ("none", "unacknowledged", "acknowledged") and
// whether the value still stands in it, its priority (1 urgent to 4 low) and its label. The
// one place that reads the alarm of a channel state.
QJsonObject alarm(const ChannelState &state);

// Identity and position: module name, id, channel address, row and column.
QJsonObject identity(const Channel &channel, const ModuleConfig &module);
// What changes: value (the readout's texts, raw text and time), level, stale reason, error,
// alarm, and the trace's values taken after the first `takenBefore` of the channel's count
// (all 200 kept when that is 0 or too long ago), with the count they end at.
QJsonObject state(const ChannelState &state, quint64 takenBefore = 0);

} // namespace ChannelJson
