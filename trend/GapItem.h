#pragma once

#include <qwt_plot_item.h>

class ChannelHistory;

// The times without values, veiled and hatched over the level bands, each at least a pixel
// wide, so that even an outage too short to break the line at this zoom shows.
class GapItem : public QwtPlotItem
{
public:
    static constexpr int itemRtti = QwtPlotItem::Rtti_PlotUserItem + 2;

    explicit GapItem(const ChannelHistory *history);

    void forgetHistory() { history = nullptr; }

    int rtti() const override { return itemRtti; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    const ChannelHistory *history;
};
