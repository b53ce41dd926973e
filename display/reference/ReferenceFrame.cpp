/*
 * Paints a value display from back to front: background, grid, readout, history line, then the
 * looks for stale, focused and latched states. Grid and history share one Scale built from the
 * frame's size, while the readout is laid out on its own in the rectangle the latched note leaves
 * it, or in the full frame without a note. The font set on the painter at entry matters, since the
 * texts are measured with it before they are fitted.
 */
#include "display/reference/ReferenceFrame.h"

#include "display/DisplayLooks.h"
#include "display/Readout.h"
#include "display/aICDisp.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Sample index across (-5 to 205) and scale value up (-0.5 to 10.5), to whole pixels.
struct Scale
{
    double width;
    double height;

    // At a width of 420 a sample takes 2 pixels, so sample 0 lands on x 10 and sample 200 on x
    // 410.
    int x(double sample) const { return int(std::trunc(width / 210.0 * (sample + 5.0))); }
    int y(double reading) const
    {
        // Readings grow upwards while y grows downwards: at a height of 220, reading 0 gives y 210
        // and reading 10 gives y 10.
        return int(std::trunc(height - height / 11.0 * (reading + 0.5)));
    }
};

// The text's own size with the painter's font, then its point size scaled in one step to
// fill `target`.
void drawFitted(QPainter &painter, const QRectF &target, const QString &text)
{
    const QRectF probe(target.left(), target.bottom(), 1000.0, 1000.0);
    const QRectF own = painter.boundingRect(probe, Qt::AlignCenter, text);
    const QFont measuring = painter.font();
    QFont font;
    // The tighter direction decides: a text of 100 by 20 for a target of 50 by 20 gives a ratio of
    // 2, so 9 points become 4, rounded down. The floor of 1 is there because setPointSize needs a
    // size above zero.
    const double ratio = std::max(own.width() / target.width(), own.height() / target.height());
    font.setPointSize(std::max(1, int(font.pointSizeF() / ratio)));
    painter.setFont(font);
    painter.drawText(target, Qt::AlignCenter, text);
    // drawReadout fits two texts in a row, and the second must be measured with the same font as
    // the first.
    painter.setFont(measuring);
}

void drawReadout(QPainter &painter, double width, double height, double value)
{
    const QString main = aICDisp::mainDigits(value);
    const QString extra = aICDisp::extraDigits(value);
    const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
    const QSizeF a = painter.boundingRect(reference, Qt::AlignCenter, main).size();
    const QSizeF b = painter.boundingRect(reference, Qt::AlignCenter, extra).size();

    const double heightScale = height / a.height();
    // The extra digits count at half the main digits' height. Main 100 by 20 and extra 40 by 20 in
    // a space of 240 by 60 give a height scale of 3 and a width scale of 240 / (100 + 20) = 2; the
    // smaller one fits both ways.
    const double widthScale = width / (a.width() + b.width() / b.height() * a.height() * 0.5);
    const double s = std::min(heightScale, widthScale);
    const QSizeF mainSize = a * s;
    const QSizeF extraSize = b * (s / 2.0);
    double left = 0.0;
    double bottom = height;
    // Only the direction with room to spare is centred. In the example above the main digits
    // become 200 by 40 and the bottom moves to 30 + 20 = 50, with the left edge at 0.
    if (heightScale > widthScale)
        bottom = height / 2.0 + mainSize.height() / 2.0;
    else
        left = width / 2.0 - (mainSize.width() + extraSize.width()) / 2.0;

    drawFitted(painter, QRectF(QPointF(left, bottom - mainSize.height()), mainSize), main);
    drawFitted(painter,
               QRectF(QPointF(left + mainSize.width(), bottom - extraSize.height()), extraSize),
               extra);

    // The mark gets the space above the extra digits, which share the main digits' bottom edge.
    const QPolygonF mark
        = readoutRangeMark(readoutRange(value),
                           QRectF(left + mainSize.width(), bottom - mainSize.height(),
                                  extraSize.width(), mainSize.height() - extraSize.height()));
    if (!mark.isEmpty()) {
        // The pen is left off after a mark, so whatever is drawn next has to set its own, as the
        // frame does before the history.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPolygon(mark);
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace

void drawReferenceFrame(QPainter &painter, const QSize &size, const QColor &background,
                        double value, const QVector<double> &history)
{
    drawReferenceFrame(painter, size, background, value, history, ReferenceLooks());
}

void drawReferenceFrame(QPainter &painter, const QSize &size, const QColor &background,
                        double value, const QVector<double> &history, const ReferenceLooks &looks)
{
    const Scale scale { double(size.width()), double(size.height()) };
    painter.fillRect(0, 0, size.width(), size.height(), background);

    painter.setPen(QColor(220, 220, 220));
    for (int k = 0; k <= 10; ++k)
        painter.drawLine(scale.x(0), scale.y(k), scale.x(200), scale.y(k));

    const bool latched = !looks.latchedAlarm.isEmpty();
    const LatchedNoteLayout note = latched
        ? latchedNoteLayout(size, looks.latchedAlarm)
        : LatchedNoteLayout { {}, 0, 0, {}, QRect(QPoint(0, 0), size) };

    painter.setPen(Qt::black);
    // drawReadout lays out from the origin, so the painter is moved to the readout's corner and
    // back again before the history is drawn in frame coordinates.
    painter.translate(note.readout.topLeft());
    drawReadout(painter, note.readout.width(), note.readout.height(), value);
    painter.translate(-note.readout.topLeft());

    painter.setPen(QColor(230, 0, 255));
    // Written as i + 1 < size so that an empty history or a single value draws no segment.
    for (int i = 0; i + 1 < history.size(); ++i)
        painter.drawLine(scale.x(i), scale.y(history.at(i)), scale.x(i + 1),
                         scale.y(history.at(i + 1)));

    if (!looks.staleReason.isEmpty())
        drawStaleVeil(painter, size);
    if (looks.focused)
        drawFocusFrame(painter, size);
    drawDisplayNotes(painter, size, looks.staleReason, looks.errorText, latched);
    if (latched) {
        drawLatchedNote(painter, note, looks.latchedColour);
        drawLatchedBorder(painter, size, looks.latchedColour);
    }
}

void drawReferenceReadout(QPainter &painter, const QSize &size, double value)
{
    drawReadout(painter, size.width(), size.height(), value);
}
