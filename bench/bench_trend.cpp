// The trend window over 12 h of a channel at 10 values a second (the last hour one by one,
// the rest in 10 s slots), at 1920 x 1080, offscreen: opening it until its first picture is
// painted (wall time), and one step of panning or zooming, the plot and its axes painted
// again (CPU time), over the whole 12 h and over the last hour.

#include "bench/QtBenchmarkMain.h"
#include "history/ChannelHistory.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <qwt_plot.h>

#include <cmath>
#include <memory>

namespace {

constexpr qint64 hourMs = 3600 * 1000;
const QSize screen(1920, 1080);
constexpr int giveUpMs = 5000;

const ChannelHistory &twelveHours()
{
    static const auto history = [] {
        auto filled = std::make_unique<ChannelHistory>(12);
        const qint64 end = QDateTime::currentMSecsSinceEpoch();
        for (qint64 ms = end - 12 * hourMs; ms < end; ms += 100) {
            const double value
                = 5.0 + 3.0 * std::sin(double(ms) * 2e-7) + 0.2 * std::sin(double(ms) * 7e-4);
            filled->append(ms, std::round(value * 100.0), value, value < 6.0 ? 1 : 2);
        }
        return filled;
    }();
    return *history;
}

TrendChannel channel()
{
    TrendChannel trend;
    trend.moduleName = QStringLiteral("Mon1");
    trend.fullScale = 1000.0;
    trend.unit = QStringLiteral("counts");
    for (int i = 0; i < 4; ++i) {
        AlertLevel level;
        level.Level = i + 1;
        level.RangeLow = i * 2.5;
        level.RangeHigh = (i + 1) * 2.5;
        level.Color = QColor::fromHsv(60 * i, 60, 250);
        trend.levels.levels.append(level);
    }
    return trend;
}

// Paints whatever is pending (the canvas, the axes) and returns once it is done.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void TrendOpen12h(benchmark::State &state)
{
    const ChannelHistory &history = twelveHours();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            TrendWindow window(&history, channel());
            PaintWatch watch(window.plot()->canvas());
            window.resize(screen);
            window.show();
            while (!watch.painted && timer.elapsed() < giveUpMs)
                QApplication::processEvents();
            // Whatever else the first show asked for (the axes, the buttons) is painted too.
            QApplication::processEvents();
            state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
            if (!watch.painted) {
                state.SkipWithError("the trend was never painted");
                return;
            }
        }
        QApplication::processEvents();
    }
}
BENCHMARK(TrendOpen12h)->UseManualTime()->Unit(benchmark::kMillisecond);

// A shown window at the given span ending at the newest value.
std::unique_ptr<TrendWindow> shownAt(qint64 spanMs)
{
    const ChannelHistory &history = twelveHours();
    auto window = std::make_unique<TrendWindow>(&history, channel());
    window->resize(screen);
    window->show();
    const auto newest = double(history.newestMs());
    window->plot()->setAxisScale(QwtPlot::xBottom, newest - double(spanMs), newest);
    window->plot()->replot();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return window;
}

// One step to and fro: the axes moved, the plot drawn again and everything painted.
template<typename Step> void stepAndPaint(benchmark::State &state, qint64 spanMs, Step step)
{
    const std::unique_ptr<TrendWindow> window = shownAt(spanMs);
    QwtPlot *plot = window->plot();
    bool forth = true;
    for (auto _ : state) {
        const QwtInterval time = plot->axisInterval(QwtPlot::xBottom);
        const QwtInterval next = step(time, forth);
        forth = !forth;
        plot->setAxisScale(QwtPlot::xBottom, next.minValue(), next.maxValue());
        plot->replot();
        QApplication::processEvents();
    }
}

QwtInterval panned(const QwtInterval &time, bool forth)
{
    const double by = time.width() * (forth ? -0.01 : 0.01);
    return QwtInterval(time.minValue() + by, time.maxValue() + by);
}

QwtInterval zoomed(const QwtInterval &time, bool forth)
{
    const double factor = forth ? 0.8 : 1.0 / 0.8;
    const double middle = (time.minValue() + time.maxValue()) / 2;
    const double half = time.width() * factor / 2;
    return QwtInterval(middle - half, middle + half);
}

void TrendPan(benchmark::State &state)
{
    stepAndPaint(state, state.range(0) * hourMs, panned);
}
BENCHMARK(TrendPan)->Arg(12)->Arg(1)->Unit(benchmark::kMillisecond);

void TrendZoom(benchmark::State &state)
{
    stepAndPaint(state, state.range(0) * hourMs, zoomed);
}
BENCHMARK(TrendZoom)->Arg(12)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
