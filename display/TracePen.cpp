/*
 * Builds two pens for the same colour and times them against each other on a small off-screen
 * image. The timing draws one made-up trace repeatedly with each pen, and the verdict is kept in a
 * static for the rest of the run.
 */
#include "TracePen.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QVector>

#include <algorithm>
#include <limits>

namespace {

// A full trace of a panel in a crowded window, zigzagging over a few pixels as counts do.
QVector<QLine> sampleTrace(const QSize &area)
{
    QVector<QLine> lines;
    for (int i = 0; i < 199; ++i) {
        // Integer division lets neighbouring places share a pixel: at width 177, segment 0 runs
        // from 0 to 0 and segment 1 from 0 to 1.
        const int x = i * area.width() / 200;
        const int next = (i + 1) * area.width() / 200;
        lines << QLine(x, area.height() / 2 + (i * 7) % 11, next,
                       area.height() / 2 + (i * 13) % 11);
    }
    return lines;
}

// The least time of a few rounds, so that one interruption does not decide.
qint64 leastTime(const QPen &pen, QImage &image, const QVector<QLine> &lines)
{
    constexpr int rounds = 5;
    constexpr int tracesPerRound = 20;
    qint64 least = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        painter.setPen(pen);
        for (int trace = 0; trace < tracesPerRound; ++trace)
            painter.drawLines(lines);
        // Ended before the clock is read, so that the painter's whole life counts towards the
        // round.
        painter.end();
        least = std::min(least, timer.nsecsElapsed());
    }
    return least;
}

} // namespace

QPen plainTracePen(const QColor &colour)
{
    return QPen(colour, 1);
}

QPen textureTracePen(const QColor &colour)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(colour);
    return QPen(QBrush(pixel), 1);
}

bool texturePenIsFaster()
{
    // Initialised once, on the first call; a tie goes to the plain pen, since the comparison is
    // strict.
    static const bool faster = [] {
        const QSize area(177, 70);
        QImage image(area, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QVector<QLine> lines = sampleTrace(area);
        const QColor colour(230, 0, 255);
        return leastTime(textureTracePen(colour), image, lines)
            < leastTime(plainTracePen(colour), image, lines);
    }();
    return faster;
}
