#pragma once

class AlarmHistory;
class ChannelState;

// A channel's alarm history, a child of its state, fed from the state's alarmChanged: each
// entry, exit and acknowledgement with the alarm level's name.
namespace ChannelAlarmHistory {

// Starts keeping the alarm history of `state`, once; later calls return the same one.
AlarmHistory *keep(ChannelState &state);
// The alarm history kept for `state`, or null.
const AlarmHistory *kept(const ChannelState &state);

} // namespace ChannelAlarmHistory
