// One repaint of a value display with a full history and a readout, at the sizes the displays
// have in the 100-panel window (177 x 70) and in the 400-panel window (126 x 23, digits of 18
// and 8 pixels) and at 420 x 220, against two floors drawn into an image of the same format
// and resolution:
// - plain: ReferenceFrame, a fill, 11 lines, two texts measured and fitted afresh and 199
//   segments, one QPainter call each;
// - bare: the least a frame needs, the fill, the 11 grid lines as one-pixel fills, the
//   readout's black blended straight into the pixels through a coverage mask made before the
//   run, and the 199 segments written straight into the pixels as the display's fast path
//   does (drawSegmentsDirectly; a segment it leaves goes to Qt with the display's pen).
// Both are measured hot, into an image of the frame's own size, and cold, into a window
// image of 1920 x 1080 at the next of the places of a 100-panel window each time, so that
// the cache misses of a real backing store count.

#include "bench/QtBenchmarkMain.h"
#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "display/CoverageBlend.h"
#include "display/TracePen.h"
#include "display/TraceRaster.h"
#include "display/aICDisp.h"
#include "display/reference/ReferenceFrame.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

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

QImage frameImage(const QWidget &display, const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    image.setDotsPerMeterX(qRound(display.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(display.logicalDpiY() / 0.0254));
    return image;
}

// A readout ready to blend: the coverage of its texts, cut to where they lie.
struct ReadoutMask
{
    QImage image;
    QPoint at;
};

ReadoutMask makeMask(const QWidget &display, const QSize &size, double value)
{
    QImage drawn = frameImage(display, size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        drawReferenceReadout(painter, size, value);
    }
    QRect covered;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(line[x]) != 0)
                covered |= QRect(x, y, 1, 1);
    }
    return { drawn.copy(covered).convertToFormat(QImage::Format_Alpha8), covered.topLeft() };
}

const QColor traceColour(230, 0, 255);

QString readoutText(double value)
{
    return aICDisp::mainDigits(value) + aICDisp::extraDigits(value);
}

// The display and both floors, each with the same full history.
struct Frames
{
    explicit Frames(const QSize &size)
        : size(size)
    {
        channel.setFullScale(10.0);
        channel.setLevelTable(&table);
        display.setChannel(&channel);
        display.resize(size);
        for (int i = 0; i < aICDisp::historyCapacity; ++i)
            push(stream.at(i));
        next = aICDisp::historyCapacity;
    }

    void push(double value)
    {
        channel.pushValue(QString::number(value), value, 0);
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

    const QSize size;
    const QVector<double> stream = readings();
    AlertLevelTable table = levels();
    ChannelState channel;
    aICDisp display;
    QVector<double> history;
    const QHash<QString, ReadoutMask> *masks = nullptr;
    // The display's own pen, for the segments that cannot go straight into the pixels.
    const QPen bareTracePen = textureTracePen(traceColour);
    int next = 0;
};

void drawPlain(QImage &image, const Frames &frames)
{
    QPainter painter(&image);
    const double value = frames.history.last();
    drawReferenceFrame(painter, frames.size, background(frames.table, value), value,
                       frames.history);
}

void drawBare(QImage &image, const Frames &frames, QPoint at = QPoint())
{
    const double width = frames.size.width();
    const double height = frames.size.height();
    const auto x = [width](double sample) { return int(width / 210.0 * (sample + 5.0)); };
    const auto y
        = [height](double reading) { return int(height - height / 11.0 * (reading + 0.5)); };
    const double value = frames.history.last();
    QPainter painter(&image);
    painter.translate(at);
    painter.fillRect(0, 0, frames.size.width(), frames.size.height(),
                     background(frames.table, value));
    for (int k = 0; k <= 10; ++k)
        painter.fillRect(QRect(QPoint(x(0), y(k)), QPoint(x(200), y(k))), QColor(220, 220, 220));
    const ReadoutMask &mask = *frames.masks->find(readoutText(value));
    CoverageTarget::of(painter, frames.size).blendBlack(mask.image, mask.at);
    QLine segments[aICDisp::historyCapacity];
    int count = 0;
    for (int i = 0; i + 1 < frames.history.size(); ++i) {
        segments[count++]
            = QLine(x(i), y(frames.history.at(i)), x(i + 1), y(frames.history.at(i + 1)));
    }
    const int left = drawSegmentsDirectly(painter, frames.size, traceColour, segments, count);
    painter.setPen(frames.bareTracePen);
    painter.drawLines(segments, left);
}

// The bare frame's readout masks of every reading of the stream. Google Benchmark runs
// each benchmark function several times while it settles the number of iterations, so what
// the bare frame prepares is made once per size.
using SizeKey = std::pair<int, int>;

const QHash<QString, ReadoutMask> &readoutMasks(const Frames &frames)
{
    static std::map<SizeKey, QHash<QString, ReadoutMask>> made;
    QHash<QString, ReadoutMask> &masks = made[{ frames.size.width(), frames.size.height() }];
    if (masks.isEmpty()) {
        for (const double value : frames.stream) {
            const QString text = readoutText(value);
            if (!masks.contains(text))
                masks.insert(text, makeMask(frames.display, frames.size, value));
        }
    }
    return masks;
}

// Each iteration paints one frame into the image; `paint` first changes the frames if it is
// to. The benchmark's two arguments are the frame's width and height.
enum class Floor { None, Bare };

template<typename Paint>
void repaint(benchmark::State &state, Paint paint, Floor floor = Floor::None)
{
    Frames frames(QSize(int(state.range(0)), int(state.range(1))));
    if (floor == Floor::Bare) {
        frames.masks = &readoutMasks(frames);
    }
    QImage image = frameImage(frames.display, frames.size, QImage::Format_RGB32);
    for (auto _ : state) {
        paint(frames, image);
        benchmark::ClobberMemory();
    }
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({ 177, 70 })->Args({ 126, 23 })->Args({ 420, 220 });
}

// A new reading arrives and the display repaints: the usual frame.
void DisplayRepaint(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) {
        const double reading = frames.nextReading();
        frames.channel.pushValue(QString::number(reading), reading, 0);
        frames.display.render(&image);
    });
}
BENCHMARK(DisplayRepaint)->Apply(sizes);

void DisplayRepaint_plain(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) {
        frames.push(frames.nextReading());
        drawPlain(image, frames);
    });
}
BENCHMARK(DisplayRepaint_plain)->Apply(sizes);

void DisplayRepaint_bare(benchmark::State &state)
{
    repaint(
        state,
        [](Frames &frames, QImage &image) {
            frames.push(frames.nextReading());
            drawBare(image, frames);
        },
        Floor::Bare);
}
BENCHMARK(DisplayRepaint_bare)->Apply(sizes);

// The places of the displays of a 100-panel window in its 1920 x 1080 image, in turn.
struct WindowPlaces
{
    explicit WindowPlaces(const QSize &frame)
        : columns(std::max(1, 1920 / frame.width()))
        , rows(std::max(1, 1080 / frame.height()))
        , frame(frame)
    {
    }
    QPoint next()
    {
        const int place = turn++ % (columns * rows);
        return QPoint(place % columns * frame.width(), place / columns * frame.height());
    }
    int columns;
    int rows;
    QSize frame;
    int turn = 0;
};

template<typename Paint>
void repaintInWindow(benchmark::State &state, Paint paint, Floor floor = Floor::None)
{
    Frames frames(QSize(int(state.range(0)), int(state.range(1))));
    if (floor == Floor::Bare) {
        frames.masks = &readoutMasks(frames);
    }
    QImage window = frameImage(frames.display, QSize(1920, 1080), QImage::Format_RGB32);
    window.fill(Qt::white);
    WindowPlaces places(frames.size);
    for (auto _ : state) {
        paint(frames, window, places.next());
        benchmark::ClobberMemory();
    }
}

void DisplayRepaintWindow(benchmark::State &state)
{
    repaintInWindow(state, [](Frames &frames, QImage &window, QPoint at) {
        const double reading = frames.nextReading();
        frames.channel.pushValue(QString::number(reading), reading, 0);
        frames.display.render(&window, at);
    });
}
BENCHMARK(DisplayRepaintWindow)->Args({ 177, 70 });

void DisplayRepaintWindow_bare(benchmark::State &state)
{
    repaintInWindow(
        state,
        [](Frames &frames, QImage &window, QPoint at) {
            frames.push(frames.nextReading());
            drawBare(window, frames, at);
        },
        Floor::Bare);
}
BENCHMARK(DisplayRepaintWindow_bare)->Args({ 177, 70 });

void DisplayRepaintWindow_plain(benchmark::State &state)
{
    repaintInWindow(state, [](Frames &frames, QImage &window, QPoint at) {
        frames.push(frames.nextReading());
        QPainter painter(&window);
        painter.translate(at);
        const double value = frames.history.last();
        drawReferenceFrame(painter, frames.size, background(frames.table, value), value,
                           frames.history);
    });
}
BENCHMARK(DisplayRepaintWindow_plain)->Args({ 177, 70 });

// The trace of a full display as Qt draws it, where the painter cannot take segments
// straight into the pixels (scaled, clipped, not an image): its 199 one-pixel segments in one
// drawLines call with the plain pen (0) or the display's texture pen (1), which draw the same
// pixels: the display takes the texture pen, the faster where Qt's fills are slow.
void TraceLines(benchmark::State &state)
{
    const QSize area(int(state.range(0)), int(state.range(1)));
    QVector<QLine> lines;
    for (int i = 0; i + 1 < aICDisp::historyCapacity; ++i) {
        const int x = i * area.width() / aICDisp::historyCapacity;
        const int next = (i + 1) * area.width() / aICDisp::historyCapacity;
        lines << QLine(x, area.height() / 2 + (i * 7) % 11, next,
                       area.height() / 2 + (i * 13) % 11);
    }
    QImage image(area, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPen pen = state.range(2) != 0 ? textureTracePen(traceColour) : QPen(traceColour, 1);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(pen);
        painter.drawLines(lines);
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TraceLines)->Args({ 177, 70, 0 })->Args({ 177, 70, 1 });

// The same frame again, as a blink tick or an uncovered window repaints it.
void DisplayRepaintSame(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) { frames.display.render(&image); });
}
BENCHMARK(DisplayRepaintSame)->Apply(sizes);

void DisplayRepaintSame_plain(benchmark::State &state)
{
    repaint(state, [](Frames &frames, QImage &image) { drawPlain(image, frames); });
}
BENCHMARK(DisplayRepaintSame_plain)->Apply(sizes);

void DisplayRepaintSame_bare(benchmark::State &state)
{
    repaint(
        state, [](Frames &frames, QImage &image) { drawBare(image, frames); }, Floor::Bare);
}
BENCHMARK(DisplayRepaintSame_bare)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
