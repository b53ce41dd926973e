#include "aICDisp.h"

#include "AlertLevel.h"
#include "DisplayLooks.h"
#include "PixelLine.h"
#include "Readout.h"
#include "TracePen.h"
#include "TraceRaster.h"

#include <QPainter>
#include <QTimer>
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
    , blinkTimer(new QTimer(this))
{
    connect(blinkTimer, &QTimer::timeout, this, &aICDisp::alarmCycle);
    blinkTimer->setInterval(10);
    setMouseTracking(true);
    // paintEvent covers every pixel with opaque colours, so neither the style sheet's
    // background nor the widgets behind need to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void aICDisp::setFullScale(double fullScale)
{
    this->fullScale = fullScale;
}

void aICDisp::setModuleId(const QString &id)
{
    moduleId = id;
}

void aICDisp::setLevelTable(const AlertLevelTable *table)
{
    levelTable = table;
}

void aICDisp::setStaleReason(const QString &reason)
{
    if (reason == staleReason)
        return;
    staleReason = reason;
    update();
}

void aICDisp::setErrorText(const QString &text)
{
    if (text == errorText)
        return;
    errorText = text;
    update();
}

void aICDisp::pushValue(double raw)
{
    value = raw / fullScale * 10.0;
    history.append(value);
    while (history.size() > historyCapacity)
        history.removeFirst();
    update();
}

int aICDisp::lookupLevel(double v, bool *eventOnActivated, QColor *colour)
{
    const AlertLevel *match = levelTable ? levelTable->find(v) : nullptr;
    if (!match) {
        if (colour)
            *colour = noLevelColour;
        return 0;
    }

    QColor shown;
    if (match->Brink) {
        shown = blinkColour(*match);
    } else {
        if (blinkTimer->isActive()) {
            blinkPhase = 0;
            blinkTimer->stop();
        }
        shown = match->Color;
    }
    alertOnCycle = match->EventWCycle;
    *eventOnActivated = match->EventOnActivated;
    if (colour)
        *colour = shown;
    return match->Level;
}

// A blink that is already running keeps its period and phase, even when the value has moved
// on to another blinking level.
QColor aICDisp::blinkColour(const AlertLevel &level)
{
    if (!blinkTimer->isActive()) {
        blinkPhase = 0;
        blinkTimer->setInterval(level.blinkInterval());
        blinkTimer->start();
    }
    return blinkPhase == 0 ? level.Color : level.Color2;
}

void aICDisp::alarmCycle()
{
    blinkPhase = blinkPhase + 1 > 1 ? 0 : blinkPhase + 1;
    if (alertOnCycle)
        emit alert();
    update();
}

// The frame of the base class is not drawn: the background fills the whole widget.
//
// Before the first value there is nothing to show: the readout is dashes on white, there is
// no trace, and the level is not looked up (a lookup would start a blinking level's timer
// for a value that was never measured). A stale frame keeps the last value and trace under
// a veil, and says why; an error answer is shown until a good one clears it.
void aICDisp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = noLevelColour;
    if (hasValue()) {
        bool eventOnActivated = false;
        lookupLevel(value, &eventOnActivated, &background);
    }
    painter.fillRect(rect(), background);

    coord.setPixelRect(0.0, 0.0, width(), height());
    coord.setWorldRect(sampleLeft, scaleBottom, sampleRight, scaleTop);

    drawGrid(painter);
    painter.setPen(readoutColour);
    // A NaN has no digits: its readout is the dashes of "no value".
    const double shown = hasValue() ? value : std::numeric_limits<double>::quiet_NaN();
    readout.draw(painter, size(), mainDigits(shown), extraDigits(shown), readoutRange(shown));
    drawTrace(painter);

    if (!staleReason.isEmpty())
        drawStaleVeil(painter, size());
    drawDisplayNotes(painter, size(), staleReason, errorText);
}

// Without scaling, a grid line is one pixel high and includes both of its end points: it
// is the rectangle from its left to its right end, and filled as such it looks exactly as
// the drawn line does while it skips the line rasteriser, which costs far more per line.
// A scaling painter (a high-resolution screen, say) widens the pen and its caps, and a
// painter moved by part of a pixel rounds lines and fills apart: both get the lines drawn.
void aICDisp::drawGrid(QPainter &painter)
{
    QVarLengthArray<QLine, scaleMax + 1> lines;
    const double left = coord.xToPixel(0.0);
    const double right = coord.xToPixel(historyCapacity);
    for (int k = 0; k <= scaleMax; ++k) {
        const double y = coord.yToPixel(k);
        if (const auto line = pixelLine(QPointF(left, y), QPointF(right, y), size()))
            lines.append(*line);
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
    QVarLengthArray<QLine, historyCapacity> lines;
    QPointF from(coord.xToPixel(0.0), coord.yToPixel(history.value(0)));
    for (int i = 1; i < history.size(); ++i) {
        const QPointF to(coord.xToPixel(i), coord.yToPixel(history.at(i)));
        if (const auto line = pixelLine(from, to, size()))
            lines.append(*line);
        from = to;
    }
    const int left = drawSegmentsDirectly(painter, size(), traceColour, lines.data(), lines.size());
    if (left == 0)
        return;
    // Both pens draw the same pixels; the faster one on this machine draws them.
    static const QPen pen
        = texturePenIsFaster() ? textureTracePen(traceColour) : plainTracePen(traceColour);
    painter.setPen(pen);
    painter.drawLines(lines.constData(), left);
}

void aICDisp::mouseMoveEvent(QMouseEvent *) { }

void aICDisp::mousePressEvent(QMouseEvent *) { }

void aICDisp::mouseReleaseEvent(QMouseEvent *) { }

void aICDisp::mouseDoubleClickEvent(QMouseEvent *) { }

void aICDisp::wheelEvent(QWheelEvent *) { }
