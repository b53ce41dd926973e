/*
 * Sets up a trend plot's scales, titles and grid, and connects the parts that must follow a zoom.
 * A change of the bottom scale rewrites the date title, and a change of the left scale recomputes
 * the raw scale on the right, if there is one. The left axis therefore leads, and the right one is
 * never the source of a range.
 */
#include "trend/TrendAxes.h"

#include "trend/BandScaleDraw.h"
#include "trend/TrendChannel.h"
#include "trend/TrendLayers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_widget.h>

#include <cmath>

namespace {

QString tr(const char *text)
{
    // The free functions here have no QObject class to supply a translation context, so it is
    // named explicitly.
    return QCoreApplication::translate("TrendAxes", text);
}

QwtDateScaleDraw *localTimeLabels()
{
    auto *draw = new QwtDateScaleDraw(Qt::LocalTime);
    draw->setDateFormat(QwtDate::Millisecond, QStringLiteral("hh:mm:ss.zzz"));
    draw->setDateFormat(QwtDate::Second, QStringLiteral("hh:mm:ss"));
    draw->setDateFormat(QwtDate::Minute, QStringLiteral("hh:mm"));
    draw->setDateFormat(QwtDate::Hour, QStringLiteral("hh:mm"));
    draw->setDateFormat(QwtDate::Day, QStringLiteral("ddd d MMM"));
    return draw;
}

void keepRawAxisInStep(QwtPlot *plot, const TrendChannel &channel)
{
    plot->enableAxis(QwtPlot::yRight, true);
    plot->setAxisTitle(QwtPlot::yRight, channel.unit);
    const auto follow = [plot, channel] {
        // With a full scale of 200, a left axis showing 2 to 5 gives a right axis of 40 to 100.
        const QwtInterval display = plot->axisInterval(QwtPlot::yLeft);
        plot->setAxisScale(QwtPlot::yRight, channel.raw(display.minValue()),
                           channel.raw(display.maxValue()));
    };
    // The lambda holds its own copy of the channel, so the caller's may go; with the plot as
    // context, the connection ends when the plot does.
    QObject::connect(plot->axisWidget(QwtPlot::yLeft), &QwtScaleWidget::scaleDivChanged, plot,
                     follow);
    // The signal reports only later changes, so the right axis gets its first scale here.
    follow();
}

} // namespace

QString timeAxisTitle(double fromMs, double toMs)
{
    const QLocale locale;
    const QDate first = QDateTime::fromMSecsSinceEpoch(qint64(fromMs)).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(qint64(toMs)).date();
    const QString format = QStringLiteral("ddd d MMM yyyy");
    // A range within one local day names that day once.
    if (first == last)
        return tr("Local time, %1").arg(locale.toString(first, format));
    return tr("Local time, %1 – %2")
        .arg(locale.toString(first, format), locale.toString(last, format));
}

void setUpTrendAxes(QwtPlot *plot, const TrendChannel &channel)
{
    plot->setAxisScaleDraw(QwtPlot::xBottom, localTimeLabels());
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::LocalTime));
    QObject::connect(
        plot->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, plot, [plot] {
            const QwtInterval time = plot->axisInterval(QwtPlot::xBottom);
            plot->setAxisTitle(QwtPlot::xBottom, timeAxisTitle(time.minValue(), time.maxValue()));
        });
    plot->setAxisScaleDraw(QwtPlot::yLeft, new BandScaleDraw(channel.levels));
    plot->setAxisTitle(QwtPlot::yLeft, tr("Display value (full scale = 10)"));
    // A fixed scale also turns off Qwt's autoscaling for this axis, so the values drawn do not
    // move it.
    plot->setAxisScale(QwtPlot::yLeft, 0.0, 10.0);
    if (channel.hasRawAxis())
        keepRawAxisInStep(plot, channel);

    auto *grid = new QwtPlotGrid();
    grid->setMajorPen(QColor(0, 0, 0, 40), 0.0, Qt::DotLine);
    grid->setZ(TrendLayers::grid);
    grid->attach(plot);
}
