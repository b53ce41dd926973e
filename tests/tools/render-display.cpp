// Renders four displays over one level table into a PNG: a value in each of three levels, the
// blinking level in both of its phases. Usage: render-display <file.png>

#include "Levels.h"
#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "display/FrameClock.h"
#include "display/aICDisp.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cmath>

namespace {

constexpr double fullScale = 1000000.0;
const QSize displaySize(420, 220);
constexpr int gap = 6;
const QColor windowColour(180, 140, 120);

AlertLevelTable levels()
{
    AlertLevel alarm = blinkingLevel(8.0, 100.0, QColor(255, 120, 110), QColor(255, 225, 120), 500);
    alarm.Level = 3;
    AlertLevelTable table;
    table.levels = { steadyLevel(0.0, 6.0, QColor(200, 235, 200), 1),
                     steadyLevel(6.0, 8.0, QColor(255, 205, 140), 2), alarm };
    return table;
}

// A counting channel drifting from start to end (display scale) with some ripple; the end
// value also shifts the ripple, so that each display reads differently.
void feed(ChannelState &channel, double start, double end)
{
    const int count = aICDisp::historyCapacity;
    for (int i = 0; i < count; ++i) {
        const double along = double(i) / (count - 1);
        const double v = start + (end - start) * along * along + 0.6 * std::sin(i * 0.13 + end)
            + 0.25 * std::sin(i * 0.71 + 2.0 * end);
        const double raw = v / 10.0 * fullScale;
        channel.pushValue(QString::number(raw), raw, 0);
    }
}

QImage render(aICDisp &display)
{
    display.resize(displaySize);
    return display.grab().toImage();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: render-display <file.png>\n";
        return 2;
    }

    const AlertLevelTable table = levels();
    QVector<QImage> pictures;
    const double ends[] = { 3.2, 7.1, 9.1 };
    for (const double end : ends) {
        ChannelState channel;
        channel.setLevelTable(&table);
        qint64 clockMs = 0;
        FrameClock clock;
        clock.setTimeSource([&clockMs] { return clockMs; });
        aICDisp display;
        display.setChannel(&channel);
        display.setFrameClock(&clock);
        feed(channel, 2.0, end);
        pictures << render(display);
        // The blinking level shows its second colour one blink later.
        if (end == ends[2]) {
            clockMs += channel.blinkInterval();
            pictures << render(display);
        }
    }

    QImage sheet(2 * displaySize.width() + 3 * gap, 2 * displaySize.height() + 3 * gap,
                 QImage::Format_RGB32);
    sheet.fill(windowColour);
    QPainter painter(&sheet);
    for (int i = 0; i < pictures.size(); ++i) {
        const int column = i % 2;
        const int row = i / 2;
        painter.drawImage(gap + column * (displaySize.width() + gap),
                          gap + row * (displaySize.height() + gap), pictures.at(i));
    }
    painter.end();
    return sheet.save(arguments.at(1)) ? 0 : 1;
}
