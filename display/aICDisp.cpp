#include "display/aICDisp.h"

#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "display/DirectImage.h"
#include "display/DisplayLooks.h"
#include "display/FrameClock.h"
#include "display/PixelLine.h"
#include "display/Readout.h"
#include "display/TracePen.h"
#include "display/TraceRaster.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QVarLengthArray>

#include <limits>

namespace {

// World rectangle of the drawing: sample indexes across with a margin of 5 samples on either
// side of the history, scale values up with half a unit below 0 and above 10.
constexpr double sampleLeft = -5.0;
constexpr double sampleRight = aICDisp::historyCapacity + 5.0;
constexpr double scaleBottom = -0.5;
constexpr double scaleTop = 10.5;
constexpr int scaleMax = 10;

const QColor noLevelColour(255, 255, 255);
const QColor gridColour(220, 220, 220);
const QColor readoutColour(0, 0, 0);
const QColor traceColour(230, 0, 255);

} // namespace

aICDisp::aICDisp(QWidget *parent)
    : QFrame(parent)
{
    setMouseTracking(true);
    // paintEvent covers every pixel with opaque colours, so neither the style sheet's
    // background nor the widgets behind need to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

aICDisp::~aICDisp()
{
    if (clock)
        clock->forget(this);
}

void aICDisp::setChannel(const ChannelState *shown)
{
    if (channel)
        disconnect(channel, nullptr, this, nullptr);
    channel = shown;
    if (channel)
        connect(channel, &ChannelState::changed, this, &aICDisp::channelChanged);
    channelChanged();
}

void aICDisp::setFocusShown(bool shown)
{
    if (shown == focusShown)
        return;
    focusShown = shown;
    channelChanged();
}

void aICDisp::setFrameClock(FrameClock *windowClock)
{
    if (clock)
        clock->forget(this);
    blinkPeriod = 0;
    // The display's own clock, if it had one, goes with it.
    if (clock && clock->parent() == this)
        delete clock;
    clock = windowClock;
    channelChanged();
}

// Marks the display for the next frame, and tells the clock whether its colour blinks.
void aICDisp::channelChanged()
{
    if (!clock)
        clock = new FrameClock(this);
    const AlertLevel *level = blinkingLevel();
    const int period = level ? level->blinkInterval() : 0;
    if (period != blinkPeriod) {
        blinkPeriod = period;
        clock->setBlinking(this, period);
    }
    clock->mark(this);
}

// A level that blinks stops blinking on screen once its alarm is acknowledged, and shows its
// first colour until the value leaves it.
const AlertLevel *aICDisp::blinkingLevel() const
{
    const AlertLevel *level = channel ? channel->level() : nullptr;
    if (!level || !level->Brink)
        return nullptr;
    return channel->alarm().state() == AlarmState::Acknowledged ? nullptr : level;
}

QColor aICDisp::background() const
{
    const AlertLevel *level = channel ? channel->level() : nullptr;
    if (!level)
        return noLevelColour;
    if (level != blinkingLevel())
        return level->Color;
    return clock && clock->phase(level->blinkInterval()) == 1 ? level->Color2 : level->Color;
}

// The frame of the base class is not drawn: the background fills the whole widget.
//
// Before the first value there is nothing to show: the readout is dashes on white and there is
// no trace. A stale frame keeps the last value and trace under a veil, and says why; an error
// answer is shown until a good one clears it.
void aICDisp::paintEvent(QPaintEvent *)
{
    QElapsedTimer paintTime;
    paintTime.start();
    paint();
    if (clock)
        clock->painted(paintTime.nsecsElapsed());
}

void aICDisp::paint()
{
    QPainter painter(this);
    coord.setPixelRect(0.0, 0.0, width(), height());
    coord.setWorldRect(sampleLeft, scaleBottom, sampleRight, scaleTop);
    drawBackground(painter);
    // A latched alarm's note takes its room from the readout, below or beside it, and goes
    // over the trace, the stale veil and the focus frame so that it stays legible; its border
    // goes over everything.
    const ChannelState::Alarm *latched
        = channel && channel->alarm().state() == AlarmState::ReturnedUnacknowledged
        ? &channel->alarm()
        : nullptr;
    const QRect readoutArea = latched ? latchedMark.layout(size(), *latched).readout : rect();

    painter.setPen(readoutColour);
    // A NaN has no digits: its readout is the dashes of "no value".
    const bool hasValue = channel && channel->hasValue();
    const double shown
        = hasValue ? channel->displayValue() : std::numeric_limits<double>::quiet_NaN();
    painter.translate(readoutArea.topLeft());
    readout.draw(painter, readoutArea.size(), mainDigits(shown), extraDigits(shown),
                 readoutRange(shown));
    painter.translate(-readoutArea.topLeft());
    if (hasValue)
        drawTrace(painter);

    const QString staleReason = channel ? channel->staleReason() : QString();
    if (!staleReason.isEmpty())
        drawStaleVeil(painter, size());
    if (focusShown)
        drawFocusFrame(painter, size());
    drawDisplayNotes(painter, size(), staleReason, channel ? channel->errorText() : QString(),
                     latched != nullptr);
    if (latched) {
        latchedMark.drawNote(painter, size(), *latched);
        drawLatchedBorder(painter, size(), latched->latchedLevel()->Color);
    }
}

// The background, then the grid over it. Without scaling, a grid line is one pixel high and
// includes both of its end points: it is the rectangle from its left to its right end, and
// filled as such it looks exactly as the drawn line does while it skips the line rasteriser,
// which costs far more per line. Where the painter's image can be written directly, those
// rectangles go straight into it, without a painter's fill for each; the background stays
// the painter's, whose fill of a whole area into a cold window image is the faster one. A
// scaling painter (a high-resolution screen, say) widens the pen and its caps, and a painter
// moved by part of a pixel rounds lines and fills apart: both get the lines drawn.
void aICDisp::drawBackground(QPainter &painter)
{
    painter.fillRect(rect(), background());
    QVarLengthArray<QLine, scaleMax + 1> lines;
    const double left = coord.xToPixel(0.0);
    const double right = coord.xToPixel(historyCapacity);
    for (int k = 0; k <= scaleMax; ++k) {
        const double y = coord.yToPixel(k);
        if (const auto line = pixelLine(QPointF(left, y), QPointF(right, y), size()))
            lines.append(*line);
    }
    if (const std::optional<DirectImage> image = DirectImage::of(painter, size())) {
        image->fillGrid(gridColour.rgba(), lines.constData(), lines.size());
        return;
    }
    if (!isWholePixelShift(painter.deviceTransform())) {
        painter.setPen(gridColour);
        painter.drawLines(lines.constData(), lines.size());
        return;
    }
    for (const QLine &line : lines)
        painter.fillRect(QRect(line.p1(), line.p2()), gridColour);
}

// Segments that an unscaled painter on an image can take directly go straight into its
// pixels; the rest go to the painter in one call. They are separate lines all the same, so
// the picture is that of drawing them one by one.
void aICDisp::drawTrace(QPainter &painter)
{
    TracePoints::Lines lines = trace.segments(channel->history(), size(), coord);
    const int left = drawSegmentsDirectly(painter, size(), traceColour, lines.data(), lines.size());
    if (left == 0)
        return;
    // The same pixels as the plain pen, and several times faster where Qt's fills are slow.
    static const QPen pen = textureTracePen(traceColour);
    painter.setPen(pen);
    painter.drawLines(lines.constData(), left);
}

void aICDisp::mouseMoveEvent(QMouseEvent *) { }

void aICDisp::mousePressEvent(QMouseEvent *) { }

void aICDisp::mouseReleaseEvent(QMouseEvent *) { }

void aICDisp::mouseDoubleClickEvent(QMouseEvent *) { }

void aICDisp::wheelEvent(QWheelEvent *) { }
