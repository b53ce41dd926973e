#pragma once

#include "history/AlarmHistory.h"

#include <QColor>
#include <qwt_plot_item.h>

// The channel's alarm entries, exits and acknowledgements as vertical lines across the
// canvas, each told apart by its line and by the sign at its top as well as by its colour:
// an entry a solid line under a filled triangle pointing down, an exit a dashed line under
// an open triangle pointing up, an acknowledgement a dotted line under a filled circle.
class AlarmMarkItem : public QwtPlotItem
{
public:
    static constexpr int itemRtti = QwtPlotItem::Rtti_PlotUserItem + 3;
    static constexpr double signSize = 9.0;

    explicit AlarmMarkItem(const AlarmHistory *alarms);

    void forgetAlarms() { alarms = nullptr; }
    static QColor colour(AlarmMark::Kind kind);

    int rtti() const override { return itemRtti; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    const AlarmHistory *alarms;
};
