#pragma once

#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "config/AlertLevel.h"
#include "display/FrameClock.h"
#include "display/aICDisp.h"

#include <QColor>
#include <QImage>
#include <QtTest>

#include <limits>

Q_DECLARE_METATYPE(AlertLevel)

// The colours of the display's own drawing, and those the tests give their levels.
inline const QColor white(255, 255, 255);
inline const QColor gridColour(220, 220, 220);
inline const QColor traceColour(230, 0, 255);
inline const QColor black(0, 0, 0);
inline const QColor red(255, 0, 0);
inline const QColor green(0, 160, 0);
inline const QColor blue(0, 0, 255);
inline const QColor yellow(255, 255, 0);

inline const double undefined = std::numeric_limits<double>::quiet_NaN();
inline const double infinity = std::numeric_limits<double>::infinity();

// A corner that neither the grid, the readout nor a trace in 0 to 10 reaches.
inline QColor backgroundOf(const QImage &image)
{
    return image.pixelColor(1, 1);
}

// A channel over a level table of its own, with a full scale of 10 so that raw values are
// already display values, and a display of it on a clock that the test moves by hand.
struct DisplayRig
{
    explicit DisplayRig(const QVector<AlertLevel> &levels = {}, const QSize &size = QSize(420, 220))
    {
        table.levels = levels;
        channel.setFullScale(10.0);
        channel.setLevelTable(&table);
        clock.setTimeSource([this] { return clockMs; });
        widget.setChannel(&channel);
        widget.setFrameClock(&clock);
        widget.resize(size);
    }

    QImage picture() { return widget.grab().toImage(); }
    // The channel's blink timer: the one that times the level alerts of a blink.
    ClockTimer *blinkTimer() const { return channel.findChild<ClockTimer *>(); }
    void push(double v) { channel.pushValue(QString::number(v), v, 0); }
    void push(const QVector<double> &values)
    {
        for (double v : values)
            push(v);
    }
    // A new value and the background that the repaint gives it.
    QColor showValue(double v)
    {
        push(v);
        return backgroundOf(picture());
    }
    void blinkTick() { QVERIFY(QMetaObject::invokeMethod(&channel, "alarmCycle")); }

    AlertLevelTable table;
    ChannelState channel;
    qint64 clockMs = 0;
    FrameClock clock;
    aICDisp widget;
};
