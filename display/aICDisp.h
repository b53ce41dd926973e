#pragma once

#include "display/ChCoord.h"
#include "display/FrameClock.h"
#include "display/LatchedAlarmMark.h"
#include "display/ReadoutPainter.h"
#include "display/TracePoints.h"
#include "display/ValuePicture.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QVarLengthArray>

#include <optional>

class ChannelState;
struct AlertLevel;
class QMouseEvent;
class QPaintEvent;
class QImage;
class QPainter;
class QWheelEvent;

// One channel at a glance, drawn from the channel's state: the latest value as a large
// readout and the last values as a trace, on the scale where the channel's full scale reads
// 10, over a background in the colour of the alert level that holds the value. A blinking
// level alternates its two colours in step with the window's clock.
//
// The window's image keeps what the display painted there last. Where a new value changes
// only the digits and the trace of a large display, the display repaints only the changed
// glyphs and the strips that the old and the new trace cross, and the window repaints and
// flushes only their bounds; everything else (a change of colour, blink phase, stale look,
// latch, focus, notes or size, and every value of a small display) repaints it whole.
class aICDisp : public QFrame
{
    Q_OBJECT

public:
    static constexpr int historyCapacity = TracePoints::capacity;
    static constexpr int gridLineCount = 11;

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
    // Where a paint goes in the window's image.
    struct ImageSpot
    {
        const QImage *image = nullptr;
        qint64 serial = 0;
        QPoint offset;

        bool operator==(const ImageSpot &other) const;
    };

    void useClock(FrameClock *windowClock);
    void layOut();
    void paint(const QRegion &region);
    bool coversDisplay(const QRegion &region) const;
    bool showsOnlyValue() const;
    std::optional<ImageSpot> windowImageSpot(QPainter &painter) const;
    void showNews();
    std::optional<ValuePicture> valuePicture();
    bool paintChangedParts(const QRegion &region);
    void channelChanged();
    const AlertLevel *blinkingLevel() const;
    QColor background() const;
    QVarLengthArray<QLine, gridLineCount> gridLines() const;
    bool drawBackground(QPainter &painter);
    bool drawTrace(QPainter &painter, TracePoints::Lines &lines);

    ChCoord coord;
    const ChannelState *channel = nullptr;
    QPointer<FrameClock> clock;
    int blinkPeriod = 0; // as the clock was told last
    TracePoints trace;
    ReadoutPainter readout { this };
    LatchedAlarmMark latchedMark;
    bool focusShown = false;
    // What the display's last paint into the window's image left there, where only a value
    // changed it (the image, its serial and the display's place in it tell it is the same);
    // and the picture of the news that the window is to repaint in `pendingParts`.
    std::optional<ValuePicture> kept;
    ImageSpot keptSpot;
    std::optional<ValuePicture> pending;
    ChangedParts pendingParts;
};
