#pragma once

#include <QObject>

class QwtPlot;
class QwtPlotZoomer;

// How the operator moves about a trend, all on its canvas: the wheel zooms the time axis
// about the time under the mouse, dragging pans, and dragging with Shift held draws a
// rubber band to zoom into. Each step is announced once the plot shows it.
class TrendNavigation : public QObject
{
    Q_OBJECT

public:
    explicit TrendNavigation(QwtPlot *plot);

    // After the axes were set from outside (reset, following new values).
    void settle();

signals:
    void navigated();

private:
    QwtPlotZoomer *zoomer;
};
