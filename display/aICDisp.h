#pragma once

#include "display/ChCoord.h"
#include "display/FrameClock.h"
#include "display/LatchedAlarmMark.h"
#include "display/ReadoutPainter.h"
#include "display/TracePoints.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

class ChannelState;
struct AlertLevel;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QWheelEvent;

// One channel at a glance, drawn from the channel's state: the latest value as a large
// readout and the last values as a trace, on the scale where the channel's full scale reads
// 10, over a background in the colour of the alert level that holds the value. A blinking
// level alternates its two colours in step with the window's clock.
class aICDisp : public QFrame
{
    Q_OBJECT

public:
    static constexpr int historyCapacity = TracePoints::capacity;

    explicit aICDisp(QWidget *parent = nullptr);
    ~aICDisp() override;

    // The channel shown; not owned, and it must outlive the display.
    void setChannel(const ChannelState *channel);
    // The window's clock, which repaints its displays together; a display without one has a
    // clock of its own.
    void setFrameClock(FrameClock *clock);
    // Whether the display draws the frame of the keyboard's focus: its panel has the focus.
    void setFocusShown(bool shown);

    // Readout texts of a display value: one decimal digit at the power of ten n; tens (or a
    // blank), units, point and tenths; hundredths and thousandths (channel/ReadoutDigits).
    static QString digitText(double v, int n);
    static QString mainDigits(double v);
    static QString extraDigits(double v);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The display takes no input, and mouse and wheel events over it go no further.
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void paint();
    void channelChanged();
    const AlertLevel *blinkingLevel() const;
    QColor background() const;
    void drawBackground(QPainter &painter);
    void drawTrace(QPainter &painter);

    ChCoord coord;
    const ChannelState *channel = nullptr;
    QPointer<FrameClock> clock;
    int blinkPeriod = 0; // as the clock was told last
    TracePoints trace;
    ReadoutPainter readout { this };
    LatchedAlarmMark latchedMark;
    bool focusShown = false;
};
