/*
 * Puts a channel's plot together and decides which stretch of time it shows. Two flags steer that:
 * reset() sets both, while a step of the navigation clears the one for the whole history and works
 * out from the right edge whether to go on following. Changes in the histories only start a timer,
 * and its timeout moves the time axis, replots and settles the navigation. When a history object
 * is destroyed, the pointers to it held by the plot's items and the readout are cleared first.
 * Exports take their range from the axis at the moment they are called.
 */
#include "trend/TrendWindow.h"

#include "dialogs/SaveDialog.h"
#include "files/SaveToFile.h"
#include "history/AlarmHistory.h"
#include "history/ChannelHistory.h"
#include "trend/AlarmMarkItem.h"
#include "trend/GapItem.h"
#include "trend/LevelBands.h"
#include "trend/TraceItem.h"
#include "trend/TrendAxes.h"
#include "trend/TrendCsv.h"
#include "trend/TrendLayers.h"
#include "trend/TrendNavigation.h"
#include "trend/TrendPicture.h"
#include "trend/TrendReadout.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <algorithm>
#include <cmath>

namespace {

// The colour of the panel's own trace.
const QColor traceColour(230, 0, 255);
// Room to the right of the newest value, as a share of the span.
constexpr double leadShare = 0.02;
// The shortest span a history of a moment is shown over.
constexpr double shortestWholeMs = 60 * 1000;
// How near the right edge must be to the newest value for the view to follow.
constexpr double followShare = 0.03;

} // namespace

TrendWindow *TrendWindow::open(const ChannelHistory *history, const TrendChannel &channel,
                               QWidget *parent)
{
    // Without a parent there is nowhere to look for an open window, so each call makes a new one.
    const QList<TrendWindow *> open = parent
        ? parent->findChildren<TrendWindow *>(QString(), Qt::FindDirectChildrenOnly)
        : QList<TrendWindow *>();
    for (TrendWindow *window : open) {
        // The history alone identifies the window; one already open keeps the channel data it was
        // made with.
        if (window->history() == history) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    auto *window = new TrendWindow(history, channel, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

TrendWindow::TrendWindow(const ChannelHistory *history, const TrendChannel &channel,
                         QWidget *parent, Clock *clock)
    : QWidget(parent, Qt::Window)
    , source(history)
    , channel(channel)
    , trendPlot(new QwtPlot(this))
    , gapItem(new GapItem(history))
    , traceItem(new TraceItem(history, traceColour))
    , markItem(new AlarmMarkItem(channel.alarms))
    , mouseReadout(nullptr)
    , navigation(nullptr)
    , redraw(clock)
{
    setWindowTitle(tr("Trend — %1").arg(channel.moduleName));

    auto *reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName(QStringLiteral("reset"));
    reset->setToolTip(tr("Show the whole history and follow new values"));
    connect(reset, &QPushButton::clicked, this, &TrendWindow::reset);
    auto *exportButton = new QPushButton(tr("Export…"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setToolTip(tr("Write the visible range as CSV or as a PNG picture"));
    connect(exportButton, &QPushButton::clicked, this, &TrendWindow::exportVisible);
    auto *hint
        = new QLabel(tr("Wheel: zoom the time · drag: pan · Shift+drag: zoom into a box"), this);
    hint->setEnabled(false);

    auto *tools = new QHBoxLayout;
    tools->addWidget(reset);
    tools->addWidget(exportButton);
    tools->addStretch();
    tools->addWidget(hint);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(trendPlot, 1);

    trendPlot->setCanvasBackground(Qt::white);
    setUpTrendAxes(trendPlot, channel);
    addLevelBands(trendPlot, channel.levels);
    gapItem->setZ(TrendLayers::gaps);
    // Once attached, the items belong to the plot, which by Qwt's default deletes them with
    // itself; the window keeps plain pointers and must not delete them.
    gapItem->attach(trendPlot);
    traceItem->setZ(TrendLayers::trace);
    traceItem->attach(trendPlot);
    markItem->setZ(TrendLayers::alarmMarks);
    markItem->attach(trendPlot);
    navigation = new TrendNavigation(trendPlot);
    mouseReadout = new TrendReadout(trendPlot, history, channel);
    connect(navigation, &TrendNavigation::navigated, this, &TrendWindow::navigated);

    redraw.setSingleShot(true);
    redraw.setInterval(redrawIntervalMs);
    connect(&redraw, &ClockTimer::timeout, this, &TrendWindow::followHistory);
    if (source) {
        connect(source, &ChannelHistory::changed, this, &TrendWindow::historyChanged);
        connect(source, &QObject::destroyed, this, &TrendWindow::forgetHistory);
    }
    if (channel.alarms) {
        connect(channel.alarms, &AlarmHistory::changed, this, &TrendWindow::historyChanged);
        connect(channel.alarms, &QObject::destroyed, this, &TrendWindow::forgetAlarms);
    }
    resize(960, 540);
    // Comes last because it needs the axes and the navigation. The class name is required: the
    // local button called reset hides the method.
    TrendWindow::reset();
}

QwtInterval TrendWindow::visibleTime() const
{
    return trendPlot->axisInterval(QwtPlot::xBottom);
}

QwtInterval TrendWindow::wholeTime() const
{
    if (!source || source->isEmpty()) {
        const auto now = double(QDateTime::currentMSecsSinceEpoch());
        return QwtInterval(now - shortestWholeMs, now);
    }
    const auto newest = double(source->newestMs());
    // A history of only 10 s is shown over the 60 s that end at its newest value; a longer one
    // starts at its oldest.
    return QwtInterval(std::min(double(source->oldestMs()), newest - shortestWholeMs), newest);
}

// The display scale 0 to 10, widened to every value kept.
QwtInterval TrendWindow::wholeValueRange() const
{
    double low = 0.0;
    double high = 10.0;
    if (source) {
        constexpr int columns = 1000;
        const QwtInterval time = wholeTime();
        // Each point's min and max are compared, not a single value per point, so the range takes
        // in the extremes the trace reports.
        for (const TracePoint &point :
             source->trace(qint64(time.minValue()), qint64(time.maxValue()), columns)) {
            low = std::min(low, double(point.min));
            high = std::max(high, double(point.max));
        }
    }
    // The plain scale from 0 to 10 becomes -0.3 to 10.3, which keeps a trace at either end off the
    // frame.
    const double margin = (high - low) * 0.03;
    return QwtInterval(low - margin, high + margin);
}

void TrendWindow::showWhole()
{
    const QwtInterval time = wholeTime();
    // A history of 100 s gets 2 s of room on the right.
    trendPlot->setAxisScale(QwtPlot::xBottom, time.minValue(),
                            time.maxValue() + time.width() * leadShare);
}

void TrendWindow::reset()
{
    whole = true;
    following = true;
    showWhole();
    const QwtInterval values = wholeValueRange();
    // Following never touches the value axis, so this is where it is fitted to the values again.
    // The new scales take effect with the replot, hence settle() comes after it.
    trendPlot->setAxisScale(QwtPlot::yLeft, values.minValue(), values.maxValue());
    trendPlot->replot();
    navigation->settle();
}

void TrendWindow::historyChanged()
{
    // A running timer is left alone. Restarting it would push the redraw back with each change,
    // and values arriving faster than the interval would hold it off for good.
    if ((whole || following) && !redraw.isActive())
        redraw.start();
}

void TrendWindow::followHistory()
{
    // Asked again, because the operator may have moved into the past, or the history may have
    // ended, since the timer was started.
    if (!source || !(whole || following))
        return;
    if (whole) {
        showWhole();
    } else {
        // The span is kept and only shifted, so a zoom survives following: with 100 s visible, the
        // right edge goes 2 s beyond the newest value.
        const double span = visibleTime().width();
        const double right = double(source->newestMs()) + span * leadShare;
        trendPlot->setAxisScale(QwtPlot::xBottom, right - span, right);
    }
    trendPlot->replot();
    navigation->settle();
}

void TrendWindow::navigated()
{
    // Any step of the operator's ends the whole view, and only reset() brings it back.
    whole = false;
    const QwtInterval time = visibleTime();
    // With 100 s visible, a right edge up to 3 s before the newest value still follows; further
    // back the view stays where it is. Moving forward again resumes following.
    following
        = source && time.maxValue() >= double(source->newestMs()) - time.width() * followShare;
}

// Runs while the history is being destroyed, so nothing here may read from it. The pointers go
// first, since closing could still cause a repaint; for a window made by open(), closing also
// deletes it.
void TrendWindow::forgetHistory()
{
    source = nullptr;
    traceItem->forgetHistory();
    gapItem->forgetHistory();
    mouseReadout->forgetHistory();
    redraw.stop();
    close();
}

// Unlike the end of the channel's history, this leaves the window open: the trace remains, without
// marks.
void TrendWindow::forgetAlarms()
{
    markItem->forgetAlarms();
    mouseReadout->forgetAlarms();
}

QString TrendWindow::writeCsv(const QString &path) const
{
    if (!source)
        return tr("the channel's history has ended");
    const QwtInterval time = visibleTime();
    // Rounded outwards, so that a visible range from 1000.4 to 2000.2 is written as 1000 to 2001
    // and no edge value is lost.
    const auto fromMs = qint64(std::floor(time.minValue()));
    const auto toMs = qint64(std::ceil(time.maxValue()));
    return SaveToFile::write(path, [this, fromMs, toMs](QIODevice &out) {
        return TrendCsv::write(out, *source, fromMs, toMs, channel.levels);
    });
}

QString TrendWindow::writePng(const QString &path) const
{
    const QwtInterval time = visibleTime();
    const QImage picture = TrendPicture::headed(
        trendPlot->grab().toImage(),
        TrendPicture::heading(channel.moduleName, qint64(time.minValue()), qint64(time.maxValue())),
        font());
    return SaveToFile::write(path,
                             [&picture](QIODevice &out) { return picture.save(&out, "PNG"); });
}

void TrendWindow::exportVisible()
{
    const QString title = tr("Export trend");
    const QString csvFilter = tr("CSV file (*.csv)");
    const QString pngFilter = tr("PNG picture (*.png)");
    const QString suggested
        = SaveToFile::stampedName(tr("%1 trend").arg(channel.moduleName), QStringLiteral("csv"));
    QString filter = csvFilter;
    const QString path = SaveDialog::askPath(this, title, suggested,
                                             csvFilter + QStringLiteral(";;") + pngFilter, &filter);
    if (path.isEmpty())
        return;
    // A known ending beats the chosen filter: "a.png" becomes a picture even under the CSV filter,
    // and "a.csv" a table under the PNG one. The filter decides just for names with neither
    // ending.
    const bool png = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
        || (filter == pngFilter && !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive));
    const QString failure = png ? writePng(path) : writeCsv(path);
    // Called after a success too, then with an empty text.
    SaveDialog::tellFailure(this, title, path, failure);
}
