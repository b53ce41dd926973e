#pragma once

#include "clock/Clock.h"
#include "clock/ClockTimer.h"
#include "trend/TrendChannel.h"

#include <QWidget>
#include <qwt_interval.h>

class AlarmMarkItem;
class ChannelHistory;
class GapItem;
class QwtPlot;
class TraceItem;
class TrendNavigation;
class TrendReadout;

// A window of its own with one channel's history as a strip chart: the values over local
// time on the display scale (and in raw units when the module has a "Unit"), the level bands
// behind them, named beside the scale, the gaps as gaps and the alarm entries, exits and
// acknowledgements as marks. A readout follows the mouse: the value under it with its time
// and raw value, or the reason of the gap. The wheel zooms the time, dragging pans, Shift
// and drag zooms into a rubber band; "Reset" shows the whole history again. While its right
// edge is at the newest value it follows the channel, redrawing at most four times a second;
// zoomed into the past it stays put. "Export…" writes the visible range as CSV or PNG, the
// picture headed by the channel's name and the period shown.
class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int redrawIntervalMs = 250;

    // The trend of `history` among parent's windows, raised, or a new one, shown; it is
    // deleted when closed, and with its parent. The end of the history closes it.
    static TrendWindow *open(const ChannelHistory *history, const TrendChannel &channel,
                             QWidget *parent);

    // The redraws that follow the channel wait on `clock`.
    TrendWindow(const ChannelHistory *history, const TrendChannel &channel,
                QWidget *parent = nullptr, Clock *clock = Clock::system());

    const ChannelHistory *history() const { return source; }
    QwtPlot *plot() const { return trendPlot; }
    TrendReadout *readout() const { return mouseReadout; }
    // The time shown, in milliseconds since the epoch.
    QwtInterval visibleTime() const;
    bool isFollowing() const { return following; }

    // Each returns the reason of a failure, or an empty text.
    QString writeCsv(const QString &path) const;
    QString writePng(const QString &path) const;

public slots:
    void reset();
    // Asks for a file and writes the visible range to it, CSV or PNG by its name.
    void exportVisible();

private:
    void historyChanged();
    void followHistory();
    void navigated();
    void forgetHistory();
    void forgetAlarms();
    void showWhole();
    QwtInterval wholeTime() const;
    QwtInterval wholeValueRange() const;

    const ChannelHistory *source;
    const TrendChannel channel;
    QwtPlot *trendPlot;
    GapItem *gapItem;
    TraceItem *traceItem;
    AlarmMarkItem *markItem;
    TrendReadout *mouseReadout;
    TrendNavigation *navigation;
    ClockTimer redraw;
    bool whole = true; // showing the whole history, as "Reset" does
    bool following = true; // the right edge at the newest value
};
