#pragma once

class Channel;
class QWidget;

// A channel's trend window, opened from its panel or from the alarm summary: its kept
// history with its levels, scale, unit and alarm marks.
namespace ChannelTrend {

// Whether the channel keeps a history to show.
bool available(const Channel &channel);
// Opens the window over `parent`; nothing without a kept history.
void open(const Channel &channel, QWidget *parent);

} // namespace ChannelTrend
