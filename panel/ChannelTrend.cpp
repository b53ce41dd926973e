/*
 * Gathers a channel's levels, scale, unit and alarm marks for the trend window, with a kept
 * history as the condition for opening it.
 */
#include "panel/ChannelTrend.h"

#include "channel/Channel.h"
#include "channel/ChannelAlarmHistory.h"
#include "channel/ChannelState.h"
#include "trend/TrendWindow.h"

namespace ChannelTrend {

bool available(const Channel &channel)
{
    return channel.state()->keptHistory() != nullptr;
}

void open(const Channel &channel, QWidget *parent)
{
    const ChannelState *state = channel.state();
    if (!state->keptHistory())
        return;
    TrendChannel shown;
    shown.moduleName = channel.moduleName();
    // The table may be null; shown.levels then stays as TrendChannel sets it up.
    if (state->levelTable())
        shown.levels = *state->levelTable();
    shown.fullScale = state->fullScale();
    shown.unit = channel.identity().unit;
    shown.alarms = ChannelAlarmHistory::kept(*state);
    TrendWindow::open(state->keptHistory(), shown, parent);
}

} // namespace ChannelTrend
