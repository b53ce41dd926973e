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
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>

#include <cstring>
#include <limits>
#include <utility>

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
    const ChannelState::Alarm &alarm = channel->alarm();
    return alarm.standing && !alarm.unacknowledged ? nullptr : level;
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
void aICDisp::paintEvent(QPaintEvent *event)
{
    QElapsedTimer paintTime;
    paintTime.start();
    QPainter painter(this);
    if (keepsPicture(painter)) {
        if (!pictureKept || event->region() == QRegion(rect()) || picture.size() != size())
            drawPicture();
        for (const QRect &part : event->region())
            painter.drawImage(part.topLeft(), picture, part);
    } else {
        paint(painter);
    }
    if (clock)
        clock->painted(paintTime.nsecsElapsed() + std::exchange(unreportedNs, 0));
}

bool aICDisp::event(QEvent *event)
{
    if (event->type() != FrameClock::frameDueEvent())
        return QFrame::event(event);
    frameDue();
    event->accept();
    return true;
}

bool aICDisp::Look::operator==(const Look &other) const
{
    return size == other.size && background == other.background && staleReason == other.staleReason
        && errorText == other.errorText && latchedLevel == other.latchedLevel
        && latchedMs == other.latchedMs && latched == other.latched && focus == other.focus
        && hasValue == other.hasValue;
}

bool aICDisp::ReadoutTexts::operator==(const ReadoutTexts &other) const
{
    return main == other.main && extra == other.extra && range == other.range;
}

aICDisp::Look aICDisp::look() const
{
    Look now;
    now.size = size();
    now.background = background().rgba();
    now.focus = focusShown;
    if (!channel)
        return now;
    now.staleReason = channel->staleReason();
    now.errorText = channel->errorText();
    now.hasValue = channel->hasValue();
    if (const ChannelState::Alarm *latched = latchedAlarm()) {
        now.latched = true;
        now.latchedLevel = latched->level;
        now.latchedMs = latched->enteredMs;
    }
    return now;
}

// A NaN has no digits: its readout is the dashes of "no value".
aICDisp::ReadoutTexts aICDisp::readoutTexts() const
{
    const double shown = channel && channel->hasValue() ? channel->displayValue()
                                                        : std::numeric_limits<double>::quiet_NaN();
    return { mainDigits(shown), extraDigits(shown), readoutRange(shown) };
}

const ChannelState::Alarm *aICDisp::latchedAlarm() const
{
    return channel && channel->alarm().unacknowledged && !channel->alarm().standing
        ? &channel->alarm()
        : nullptr;
}

void aICDisp::layOut()
{
    coord.setPixelRect(0.0, 0.0, width(), height());
    coord.setWorldRect(sampleLeft, scaleBottom, sampleRight, scaleTop);
}

// The picture is kept where drawing it into an image of the display's own and copying that
// gives the painter's pixels: an unscaled painter on a 32-bit image.
bool aICDisp::keepsPicture(QPainter &painter) const
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    return image->depth() == 32 && image->devicePixelRatioF() == 1.0
        && isWholePixelShift(painter.deviceTransform());
}

// The whole frame into the kept picture, the layers under the trace kept apart.
void aICDisp::drawPicture()
{
    if (picture.size() != size()) {
        picture = QImage(size(), QImage::Format_RGB32);
        picture.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        picture.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        under = picture.copy();
        previousUnder = picture.copy();
    }
    layOut();
    keptTexts = readoutTexts();
    {
        QPainter painter(&under);
        drawUnderTrace(painter, keptTexts);
    }
    std::memcpy(picture.bits(), under.constBits(), size_t(under.sizeInBytes()));
    keptTrace = channel && channel->hasValue() ? trace.segments(channel->history(), size(), coord)
                                               : TracePoints::Lines();
    QPainter painter(&picture);
    drawTrace(painter, keptTrace);
    drawOverTrace(painter);
    keptLook = look();
    pictureKept = true;
}

// A frame that brings only new values changes the picture where the readout's pixels changed
// and where the old and the new trace lie, and asks Qt for the paint of those strips alone.
void aICDisp::frameDue()
{
    if (!pictureKept || !(look() == keptLook)) {
        pictureKept = false;
        update();
        return;
    }
    QElapsedTimer workTime;
    workTime.start();
    layOut();
    damage.reset(width());
    const ReadoutTexts texts = readoutTexts();
    if (!(texts == keptTexts)) {
        std::swap(under, previousUnder);
        QPainter painter(&under);
        drawUnderTrace(painter, texts);
        painter.end();
        keptTexts = texts;
        damage.addDifferences(under, previousUnder);
    }
    const TracePoints::Lines lines = channel && channel->hasValue()
        ? trace.segments(channel->history(), size(), coord)
        : TracePoints::Lines();
    damage.add(keptTrace.constData(), keptTrace.size(), height() - 1);
    damage.add(lines.constData(), lines.size(), height() - 1);
    keptTrace = lines;
    // Qt gets one rectangle, the strips' bounds: each rectangle more costs the window's
    // repaint and the X server's copy far more than the pixels between the strips.
    QRect changed;
    for (const QRect &part : damage.rects())
        changed |= part;
    if (changed.isEmpty())
        return;
    const qsizetype bytesPerPixel = 4;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        std::memcpy(picture.scanLine(y) + changed.left() * bytesPerPixel,
                    under.constScanLine(y) + changed.left() * bytesPerPixel,
                    size_t(changed.width() * bytesPerPixel));
    QPainter painter(&picture);
    drawTrace(painter, lines);
    painter.setClipRect(changed);
    drawOverTrace(painter);
    painter.end();
    update(changed);
    unreportedNs += workTime.nsecsElapsed();
}

void aICDisp::paint(QPainter &painter)
{
    layOut();
    drawUnderTrace(painter, readoutTexts());
    if (channel && channel->hasValue())
        drawTrace(painter, trace.segments(channel->history(), size(), coord));
    drawOverTrace(painter);
}

// A latched alarm's note takes its room from the readout, below or beside it.
void aICDisp::drawUnderTrace(QPainter &painter, const ReadoutTexts &texts)
{
    drawBackground(painter);
    const ChannelState::Alarm *latched = latchedAlarm();
    const QRect readoutArea = latched ? latchedMark.layout(size(), *latched).readout : rect();
    painter.setPen(readoutColour);
    painter.translate(readoutArea.topLeft());
    readout.draw(painter, readoutArea.size(), texts.main, texts.extra, texts.range);
    painter.translate(-readoutArea.topLeft());
}

// The latched alarm's note goes over the trace, the stale veil and the focus frame so that it
// stays legible; its border goes over everything.
void aICDisp::drawOverTrace(QPainter &painter)
{
    const QString staleReason = channel ? channel->staleReason() : QString();
    if (!staleReason.isEmpty())
        drawStaleVeil(painter, size());
    if (focusShown)
        drawFocusFrame(painter, size());
    const ChannelState::Alarm *latched = latchedAlarm();
    drawDisplayNotes(painter, size(), staleReason, channel ? channel->errorText() : QString(),
                     latched != nullptr);
    if (latched) {
        latchedMark.drawNote(painter, size(), *latched);
        drawLatchedBorder(painter, size(), latched->level->Color);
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
void aICDisp::drawTrace(QPainter &painter, TracePoints::Lines lines)
{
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
