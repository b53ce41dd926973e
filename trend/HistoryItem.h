#pragma once

#include <qwt_plot_item.h>

class ChannelHistory;
class QwtScaleMap;

// A plot item drawn from a channel's history, asked afresh for the visible range at every
// drawing, until the history ends.
class HistoryItem : public QwtPlotItem
{
public:
    explicit HistoryItem(const ChannelHistory *history)
        : history(history)
    {
    }

    void forgetHistory() { history = nullptr; }

    struct Range
    {
        qint64 fromMs;
        qint64 toMs;
    };
    // The whole milliseconds the time axis shows.
    static Range visibleRange(const QwtScaleMap &timeMap);

protected:
    const ChannelHistory *history;
};
