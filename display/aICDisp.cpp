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

#include <QBackingStore>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPaintEvent>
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
static_assert(aICDisp::gridLineCount == scaleMax + 1, "one grid line for each unit of the scale");

const QColor noLevelColour(255, 255, 255);
const QColor gridColour(220, 220, 220);
const QColor readoutColour(0, 0, 0);
const QColor traceColour(230, 0, 255);

// Displays smaller than this (in pixels) repaint whole with every value. Their changed parts
// take a large share of them (the digits change, and the trace crosses the width), so that
// their pixels cost little more than the bookkeeping of the parts, while the window's repaint
// and flush of many displays' parts cost more than of their whole rectangles: at 100 panels
// (displays of about 177 x 70 pixels) painting parts cost the monitor 1.14 times as much under
// Xvfb and 1.26 times offscreen, at 10 panels (about 470 x 330) 0.82 times as much, and the X
// server 0.64 times.
constexpr int smallestPaintedInParts = 200 * 200;

bool lies(const QLine &line, const QRect &area)
{
    return area.contains(line.p1()) && area.contains(line.p2());
}

} // namespace

bool aICDisp::ImageSpot::operator==(const ImageSpot &other) const
{
    return image == other.image && serial == other.serial && offset == other.offset;
}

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
    useClock(windowClock);
    channelChanged();
}

void aICDisp::useClock(FrameClock *windowClock)
{
    clock = windowClock;
    if (clock)
        clock->showWith(this, [this] { showNews(); });
}

// Marks the display for the next frame, and tells the clock whether its colour blinks.
void aICDisp::channelChanged()
{
    if (!clock)
        useClock(new FrameClock(this));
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
void aICDisp::paintEvent(QPaintEvent *event)
{
    QElapsedTimer paintTime;
    paintTime.start();
    const bool news = pending.has_value();
    if (!news || !paintChangedParts(event->region())) {
        paint(event->region());
        // The part of the window's image outside this paint holds an older picture.
        if (news && !coversDisplay(event->region()))
            update();
    }
    pending.reset();
    if (clock)
        clock->painted(paintTime.nsecsElapsed());
}

bool aICDisp::coversDisplay(const QRegion &region) const
{
    return region.rectCount() == 1 && region.boundingRect().contains(rect());
}

void aICDisp::layOut()
{
    coord.setPixelRect(0.0, 0.0, width(), height());
    coord.setWorldRect(sampleLeft, scaleBottom, sampleRight, scaleTop);
}

// Whether the display shows its value and trace and nothing over them: then a new value
// changes only those.
bool aICDisp::showsOnlyValue() const
{
    return channel && channel->hasValue() && !focusShown && channel->staleReason().isEmpty()
        && channel->errorText().isEmpty()
        && channel->alarm().state() != AlarmState::ReturnedUnacknowledged
        && readoutRange(channel->displayValue()) == ReadoutRange::Within
        && background().alpha() == 255;
}

std::optional<aICDisp::ImageSpot> aICDisp::windowImageSpot(QPainter &painter) const
{
    QBackingStore *store = backingStore();
    const QPaintEngine *engine = painter.paintEngine();
    if (!store || !engine || !engine->paintDevice() || engine->paintDevice() != store->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    return ImageSpot { image, image->cacheKey() >> 32,
                       QPoint(int(transform.dx()), int(transform.dy())) };
}

void aICDisp::paint(const QRegion &region)
{
    QPainter painter(this);
    layOut();
    const bool gridDirect = drawBackground(painter);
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
    ValuePicture picture { size(), background().rgba(), mainDigits(shown), extraDigits(shown), {},
                           {} };
    painter.translate(readoutArea.topLeft());
    readout.draw(painter, readoutArea.size(), picture.mainText, picture.extraText,
                 readoutRange(shown), &picture.glyphs);
    painter.translate(-readoutArea.topLeft());
    bool traceDirect = true;
    if (hasValue) {
        picture.lines = trace.segments(channel->history(), size(), coord);
        TracePoints::Lines drawn = picture.lines;
        traceDirect = drawTrace(painter, drawn);
    }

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

    // A paint elsewhere (a grab, say) leaves the window's image as it was.
    const std::optional<ImageSpot> spot = windowImageSpot(painter);
    if (!spot)
        return;
    kept.reset();
    if (width() * height() >= smallestPaintedInParts && gridDirect && traceDirect
        && !picture.glyphs.isEmpty() && coversDisplay(region) && showsOnlyValue()) {
        kept = std::move(picture);
        keptSpot = *spot;
    }
}

// At a frame, with news to show: the changed parts alone where only the value changed
// since the last paint, else the whole display.
void aICDisp::showNews()
{
    pending.reset();
    std::optional<ValuePicture> now = kept ? valuePicture() : std::nullopt;
    if (!now || now->size != kept->size || now->background != kept->background) {
        kept.reset();
        update();
        return;
    }
    ChangedParts parts = changedParts(*kept, *now);
    if (parts.isEmpty()) {
        kept = std::move(now);
        return;
    }
    pending = std::move(now);
    pendingParts = std::move(parts);
    // One rectangle: the window's repaint and flush work through regions, whose cost grows
    // with their rectangles over all the displays of a frame.
    update(pendingParts.bounds);
}

std::optional<ValuePicture> aICDisp::valuePicture()
{
    if (!showsOnlyValue())
        return std::nullopt;
    const double shown = channel->displayValue();
    ValuePicture picture { size(), background().rgba(), mainDigits(shown), extraDigits(shown), {},
                           {} };
    if (!readout.composedGlyphs(size(), picture.mainText, picture.extraText, &picture.glyphs))
        return std::nullopt;
    layOut();
    picture.lines = trace.segments(channel->history(), size(), coord);
    const QRect area = rect();
    for (const QLine &line : picture.lines) {
        if (!lies(line, area))
            return std::nullopt;
    }
    return picture;
}

// The news over the kept picture, within the paint's region (which holds the changed parts
// at least): the background, grid and glyphs there, then the whole new trace, which lies
// within the changed parts. False where that cannot be done, before anything is drawn.
bool aICDisp::paintChangedParts(const QRegion &region)
{
    if (!kept)
        return false;
    // Mostly the window repaints just what it was asked to: the changed parts' bounds.
    const bool asked = region.rectCount() == 1 && region.boundingRect() == pendingParts.bounds;
    if (!asked && !(QRegion(pendingParts.bounds) - region).isEmpty())
        return false;
    // The glyphs' masks of the moment: other displays' paints may have made them again.
    ReadoutPainter::Glyphs glyphs;
    if (!readout.composedGlyphs(size(), pending->mainText, pending->extraText, &glyphs)
        || glyphs.size() != pending->glyphs.size())
        return false;
    for (int i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i].samePixels(pending->glyphs[i]))
            return false;
    }
    QPainter painter(this);
    const std::optional<ImageSpot> spot = windowImageSpot(painter);
    if (!spot || !(*spot == keptSpot))
        return false;
    const std::optional<DirectImage> image = DirectImage::of(painter, size(), region);
    const CoverageTarget target = CoverageTarget::of(painter, size(), region);
    if (!image || !target.isValid())
        return false;
    layOut();
    const QVarLengthArray<QLine, gridLineCount> grid = gridLines();
    const auto paintPart = [&](const QRect &part) {
        const QRect within = part & rect();
        image->fillRect(within, pending->background);
        image->fillGrid(gridColour.rgba(), grid.constData(), grid.size(), within);
        ReadoutPainter::blend(target, glyphs, within);
    };
    // Within the bounds, the pixels outside the parts are the kept picture's, unless the
    // window's image clears what is repainted (one with an alpha channel does).
    if (asked && !spot->image->hasAlphaChannel()) {
        for (const QRect &part : pendingParts.rects)
            paintPart(part);
    } else {
        for (const QRect &part : region)
            paintPart(part);
    }
    TracePoints::Lines lines = pending->lines;
    drawSegmentsInto(*image, size(), traceColour.rgba(), lines.data(), lines.size());
    kept = std::move(pending);
    return true;
}

// The background, then the grid over it. Without scaling, a grid line is one pixel high and
// includes both of its end points: it is the rectangle from its left to its right end, and
// filled as such it looks exactly as the drawn line does while it skips the line rasteriser,
// which costs far more per line. Where the painter's image can be written directly, those
// rectangles go straight into it, without a painter's fill for each; the background stays
// the painter's, whose fill of a whole area into a cold window image is the faster one. A
// scaling painter (a high-resolution screen, say) widens the pen and its caps, and a painter
// moved by part of a pixel rounds lines and fills apart: both get the lines drawn.
// Whether the grid went straight into the image.
bool aICDisp::drawBackground(QPainter &painter)
{
    painter.fillRect(rect(), background());
    const QVarLengthArray<QLine, gridLineCount> lines = gridLines();
    if (const std::optional<DirectImage> image = DirectImage::of(painter, size())) {
        image->fillGrid(gridColour.rgba(), lines.constData(), lines.size());
        return true;
    }
    if (!isWholePixelShift(painter.deviceTransform())) {
        painter.setPen(gridColour);
        painter.drawLines(lines.constData(), lines.size());
        return false;
    }
    for (const QLine &line : lines)
        painter.fillRect(QRect(line.p1(), line.p2()), gridColour);
    return false;
}

QVarLengthArray<QLine, aICDisp::gridLineCount> aICDisp::gridLines() const
{
    QVarLengthArray<QLine, gridLineCount> lines;
    const double left = coord.xToPixel(0.0);
    const double right = coord.xToPixel(historyCapacity);
    for (int k = 0; k <= scaleMax; ++k) {
        const double y = coord.yToPixel(k);
        if (const auto line = pixelLine(QPointF(left, y), QPointF(right, y), size()))
            lines.append(*line);
    }
    return lines;
}

// Segments that an unscaled painter on an image can take directly go straight into its
// pixels; the rest go to the painter in one call. They are separate lines all the same, so
// the picture is that of drawing them one by one. Whether all went straight into the image.
bool aICDisp::drawTrace(QPainter &painter, TracePoints::Lines &lines)
{
    const int left = drawSegmentsDirectly(painter, size(), traceColour, lines.data(), lines.size());
    if (left == 0)
        return true;
    // The same pixels as the plain pen, and several times faster where Qt's fills are slow.
    static const QPen pen = textureTracePen(traceColour);
    painter.setPen(pen);
    painter.drawLines(lines.constData(), left);
    return false;
}

void aICDisp::mouseMoveEvent(QMouseEvent *) { }

void aICDisp::mousePressEvent(QMouseEvent *) { }

void aICDisp::mouseReleaseEvent(QMouseEvent *) { }

void aICDisp::mouseDoubleClickEvent(QMouseEvent *) { }

void aICDisp::wheelEvent(QWheelEvent *) { }
