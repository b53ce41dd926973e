// One repaint of a 420 x 220 value display with a full history and a readout, against the
// same frame drawn the plain way (ReferenceFrame: a fill, 11 lines, two measured and fitted
// texts, 199 segments). Both draw into an image of the same format and resolution.

#include "AlertLevel.h"
#include "QtBenchmarkMain.h"
#include "ReferenceFrame.h"
#include "aICDisp.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

const QSize frameSize(420, 220);

// The display scale, where full scale reads 10.
AlertLevelTable levels()
{
    AlertLevel normal;
    normal.Level = 1;
    normal.RangeLow = 0.0;
    normal.RangeHigh = 6.0;
    normal.Color = QColor(200, 235, 200);
    AlertLevel warning = normal;
    warning.Level = 2;
    warning.RangeLow = 6.0;
    warning.RangeHigh = 8.0;
    warning.Color = QColor(255, 205, 140);
    AlertLevelTable table;
    table.levels = { normal, warning };
    return table;
}

QColor background(const AlertLevelTable &table, double value)
{
    for (const AlertLevel &level : table.levels)
        if (level.contains(value))
            return level.Color;
    return Qt::white;
}

// A channel drifting through the upper normal band and into the warning band and back,
// with counting noise: readings as a display gets them, repeating after 512.
QVector<double> readings()
{
    QVector<double> values;
    unsigned noise = 12345;
    for (int i = 0; i < 512; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double jitter = (double((noise >> 16) % 1000) / 1000.0 - 0.5) * 0.3;
        values << 5.6 + 1.2 * std::sin(i * 2.0 * M_PI / 512.0) + jitter;
    }
    return values;
}

QImage frameImage(const QWidget &display)
{
    QImage image(frameSize, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(display.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(display.logicalDpiY() / 0.0254));
    return image;
}

// The display and the plain drawing, each with the same full history.
struct Frames
{
    Frames()
    {
        display.setFullScale(10.0);
        display.setLevelTable(&table);
        display.resize(frameSize);
        for (int i = 0; i < aICDisp::historyCapacity; ++i)
            push(stream.at(i));
        next = aICDisp::historyCapacity;
    }

    void push(double value)
    {
        display.pushValue(value);
        history.append(value);
        if (history.size() > aICDisp::historyCapacity)
            history.removeFirst();
    }
    double nextReading()
    {
        const double value = stream.at(next);
        next = (next + 1) % stream.size();
        return value;
    }

    const QVector<double> stream = readings();
    AlertLevelTable table = levels();
    aICDisp display;
    QVector<double> history;
    int next = 0;
};

void drawPlain(QImage &image, const Frames &frames)
{
    QPainter painter(&image);
    const double value = frames.history.last();
    drawReferenceFrame(painter, frameSize, background(frames.table, value), value, frames.history);
}

// Each iteration paints one frame into the image; `paint` first changes the frames if it is to.
template<typename Paint> void repaint(benchmark::State &state, Paint paint)
{
    Frames frames;
    QImage image = frameImage(frames.display);
    for (auto _ : state) {
        paint(frames, image);
        benchmark::ClobberMemory();
    }
}

// A new reading arrives and the display repaints: the usual frame.
void DisplayRepaint(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) {
        frames.display.pushValue(frames.nextReading());
        frames.display.render(&image);
    });
}
BENCHMARK(DisplayRepaint);

void DisplayRepaint_floor(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) {
        frames.push(frames.nextReading());
        drawPlain(image, frames);
    });
}
BENCHMARK(DisplayRepaint_floor);

// The same frame again, as a blink tick or an uncovered window repaints it.
void DisplayRepaintSame(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) { frames.display.render(&image); });
}
BENCHMARK(DisplayRepaintSame);

void DisplayRepaintSame_floor(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) { drawPlain(image, frames); });
}
BENCHMARK(DisplayRepaintSame_floor);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
