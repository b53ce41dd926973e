#pragma once

#include "trend/TrendChannel.h"

#include <qwt_plot_picker.h>

class AlarmHistory;
class ChannelHistory;

// The readout that follows the mouse over a trend's canvas: the time and the value nearest
// to it, that value on the display scale and in the channel's raw units, or, over a gap, why
// there were no values and for how long; and the alarm marks under the mouse, a few named
// and the rest counted. It picks nothing: pan, zoom and the rubber band stay the
// navigation's.
class TrendReadout : public QwtPlotPicker
{
    Q_OBJECT

public:
    // A value or an alarm mark this many pixels from the mouse is read out.
    static constexpr int reach = 6;
    // Of the alarm marks under the mouse, the oldest are named, the others counted.
    static constexpr int marksNamed = 3;
    static constexpr int margin = 4; // around the text in its box
    static constexpr int gapToMouse = 8; // between the mouse and the box

    TrendReadout(QwtPlot *plot, const ChannelHistory *history, const TrendChannel &channel);

    void forgetHistory() { history = nullptr; }
    void forgetAlarms() { alarms = nullptr; }

    // What the readout says with the mouse at `position` on the canvas, one line each.
    QString textAt(const QPoint &position) const;

    // The box of the readout beside the mouse, the text with a margin around it.
    QRect trackerRect(const QFont &font) const override;
    void drawTracker(QPainter *painter) const override;

protected:
    QwtText trackerText(const QPoint &position) const override;

private:
    QStringList valueLines(qint64 atMs, qint64 pixelMs) const;

    const ChannelHistory *history;
    const AlarmHistory *alarms;
    const TrendChannel channel;
};
