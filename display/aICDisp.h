#pragma once

#include "channel/ChannelState.h"
#include "display/ChCoord.h"
#include "display/DamageStrips.h"
#include "display/FrameClock.h"
#include "display/LatchedAlarmMark.h"
#include "display/Readout.h"
#include "display/ReadoutPainter.h"
#include "display/TracePoints.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>

struct AlertLevel;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QWheelEvent;

// One channel at a glance, drawn from the channel's state: the latest value as a large
// readout and the last values as a trace, on the scale where the channel's full scale reads
// 10, over a background in the colour of the alert level that holds the value. A blinking
// level alternates its two colours in step with the window's clock.
//
// On a plain screen (an unscaled 32-bit image) the display keeps its picture, and the layers
// under the trace (background, grid, readout) apart. A frame that only brings new values
// redraws the layers under the trace if the readout's text changed, restores them where the
// old trace lay and where they changed, draws the new trace and the layers over it there,
// and hands Qt only those strips; any change of look (colour, blink phase, stale, error,
// latched alarm, focus, size) draws all of it. Either way the picture is that of drawing the
// whole frame.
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
    // blank), units, point and tenths; hundredths and thousandths.
    static QString digitText(double v, int n);
    static QString mainDigits(double v);
    static QString extraDigits(double v);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The display takes no input, and mouse and wheel events over it go no further.
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    // What makes the display draw all of its picture when it changes.
    struct Look
    {
        QSize size;
        QRgb background = 0;
        QString staleReason;
        QString errorText;
        const AlertLevel *latchedLevel = nullptr;
        qint64 latchedMs = 0;
        bool latched = false;
        bool focus = false;
        bool hasValue = false;
        bool operator==(const Look &other) const;
    };
    struct ReadoutTexts
    {
        QString main;
        QString extra;
        ReadoutRange range {};
        bool operator==(const ReadoutTexts &other) const;
    };

    Look look() const;
    ReadoutTexts readoutTexts() const;
    const ChannelState::Alarm *latchedAlarm() const;
    void layOut();
    bool keepsPicture(QPainter &painter) const;
    void drawPicture();
    void frameDue();
    void paint(QPainter &painter);
    void drawUnderTrace(QPainter &painter, const ReadoutTexts &texts);
    void drawOverTrace(QPainter &painter);
    void channelChanged();
    const AlertLevel *blinkingLevel() const;
    QColor background() const;
    void drawBackground(QPainter &painter);
    void drawTrace(QPainter &painter, TracePoints::Lines lines);

    ChCoord coord;
    const ChannelState *channel = nullptr;
    QPointer<FrameClock> clock;
    int blinkPeriod = 0; // as the clock was told last
    TracePoints trace;
    ReadoutPainter readout { this };
    LatchedAlarmMark latchedMark;
    bool focusShown = false;

    // The kept picture, valid for keptLook, and what lies under its trace.
    bool pictureKept = false;
    Look keptLook;
    ReadoutTexts keptTexts;
    TracePoints::Lines keptTrace;
    QImage picture;
    QImage under;
    QImage previousUnder;
    DamageStrips damage;
    qint64 unreportedNs = 0; // of a frame's work before Qt's paint
};
