#pragma once

#include "trend/HistoryItem.h"

#include <QColor>

// The channel's values as a line over the visible time range, asked of the history afresh at
// every drawing at the resolution of the canvas: where one pixel column holds many values,
// a vertical stroke from their lowest to their highest; where a gap lies, no line.
class TraceItem : public HistoryItem
{
public:
    static constexpr int itemRtti = QwtPlotItem::Rtti_PlotUserItem + 1;

    TraceItem(const ChannelHistory *history, const QColor &colour);

    int rtti() const override { return itemRtti; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    QColor colour;
};
