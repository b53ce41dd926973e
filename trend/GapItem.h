#pragma once

#include "trend/HistoryItem.h"

// The times without values, veiled and hatched over the level bands, each at least a pixel
// wide, so that even an outage too short to break the line at this zoom shows.
class GapItem : public HistoryItem
{
public:
    static constexpr int itemRtti = QwtPlotItem::Rtti_PlotUserItem + 2;

    using HistoryItem::HistoryItem;

    int rtti() const override { return itemRtti; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
};
