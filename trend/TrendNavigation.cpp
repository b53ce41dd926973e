#include "trend/TrendNavigation.h"

#include <QWheelEvent>
#include <qwt_plot.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// One notch of the wheel shows this share of the span before it.
constexpr double wheelStep = 0.8;
constexpr double shortestSpanMs = 1000.0;
constexpr double longestSpanMs = 400.0 * 24 * 3600 * 1000;

// Zooms the time axis only, about the time under the mouse (or the middle, from the keys).
class TimeMagnifier : public QwtPlotMagnifier
{
public:
    TimeMagnifier(QWidget *canvas, std::function<void()> rescaled)
        : QwtPlotMagnifier(canvas)
        , rescaled(std::move(rescaled))
    {
        setAxisEnabled(QwtPlot::yLeft, false);
        setAxisEnabled(QwtPlot::yRight, false);
        setAxisEnabled(QwtPlot::xTop, false);
        setMouseButton(Qt::NoButton);
        // Qwt widens the span by the factor when the wheel turns away from the operator;
        // its inverse makes that direction zoom in, as elsewhere.
        setWheelFactor(1.0 / wheelStep);
    }

protected:
    void widgetWheelEvent(QWheelEvent *event) override
    {
        anchorX = event->position().x();
        QwtPlotMagnifier::widgetWheelEvent(event);
        anchorX.reset();
    }

    void rescale(double factor) override
    {
        QwtPlot *target = plot();
        factor = std::abs(factor);
        if (!target || factor == 1.0 || factor == 0.0)
            return;
        const QwtScaleMap map = target->canvasMap(QwtPlot::xBottom);
        const double from = map.s1();
        const double to = map.s2();
        const double span = std::clamp((to - from) * factor, shortestSpanMs, longestSpanMs);
        const double anchor = anchorX ? map.invTransform(*anchorX) : (from + to) / 2;
        const double share = to > from ? (anchor - from) / (to - from) : 0.5;
        target->setAxisScale(QwtPlot::xBottom, anchor - share * span,
                             anchor + (1.0 - share) * span);
        target->replot();
        rescaled();
    }

private:
    std::function<void()> rescaled;
    std::optional<double> anchorX;
};

} // namespace

TrendNavigation::TrendNavigation(QwtPlot *plot)
    : QObject(plot)
    , zoomer(new QwtPlotZoomer(plot->canvas(), false))
{
    new TimeMagnifier(plot->canvas(), [this] { emit navigated(); });

    auto *panner = new QwtPlotPanner(plot->canvas());
    panner->setMouseButton(Qt::LeftButton);
    connect(panner, &QwtPlotPanner::panned, this, &TrendNavigation::navigated);

    zoomer->setMousePattern(QwtEventPattern::MouseSelect1, Qt::LeftButton, Qt::ShiftModifier);
    // Stepping back through earlier zooms is what "Reset" and the other tools are for.
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::NoButton);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::NoButton);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect6, Qt::NoButton);
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    zoomer->setRubberBandPen(QPen(QColor(40, 40, 40), 1.0, Qt::DashLine));
    connect(zoomer, &QwtPlotZoomer::zoomed, this, [this] {
        settle();
        emit navigated();
    });
}

void TrendNavigation::settle()
{
    // Every zoom starts a fresh stack, so that the rubber band can zoom in for ever.
    zoomer->setZoomBase(false);
}
