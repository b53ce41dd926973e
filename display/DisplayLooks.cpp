#include "display/DisplayLooks.h"

#include "display/Readout.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <tuple>

const QColor staleVeilColour(255, 255, 255, 170);
const QColor staleHatchColour(96, 96, 96);
const QColor staleNoteColour(60, 60, 60);
const QColor errorNoteColour(170, 0, 0);

namespace {

const QColor noteBandColour(255, 255, 255, 215);
constexpr int smallestNotePixels = 9;
constexpr int largestNotePixels = 14; // of the stale and error notes
constexpr int notePadding = 2;

void drawNote(QPainter &painter, const QRect &line, const QColor &colour, const QString &text)
{
    const QString shown
        = painter.fontMetrics().elidedText(text, Qt::ElideRight, line.width() - 2 * notePadding);
    const int width = painter.fontMetrics().horizontalAdvance(shown) + 2 * notePadding;
    painter.fillRect(QRect(line.left(), line.top(), std::min(width, line.width()), line.height()),
                     noteBandColour);
    painter.setPen(colour);
    painter.drawText(line.adjusted(notePadding, 0, -notePadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// Black or white, whichever reads better on a level's colour.
QColor inkOn(const QColor &colour)
{
    return qGray(colour.rgb()) > 128 ? Qt::black : Qt::white;
}

} // namespace

int noteLineHeight(int displayHeight)
{
    // A height of 30 gives 9 + 2 = 11, 60 gives 10 + 2 = 12, and 200 gives 14 + 2 = 16.
    return std::clamp(displayHeight / 6, smallestNotePixels, largestNotePixels) + notePadding;
}

void drawStaleVeil(QPainter &painter, const QSize &area)
{
    const QRect all(QPoint(0, 0), area);
    painter.fillRect(all, staleVeilColour);
    painter.fillRect(all, QBrush(staleHatchColour, Qt::BDiagPattern));
}

void drawDisplayNotes(QPainter &painter, const QSize &area, const QString &staleReason,
                      const QString &errorText, bool latched)
{
    if (staleReason.isEmpty() && errorText.isEmpty())
        return;
    const int lineHeight = noteLineHeight(area.height());
    QFont font;
    font.setPixelSize(lineHeight - notePadding);
    const QFont before = painter.font();
    const QPen pen = painter.pen();
    const int inset = latched ? latchedBorderWidth(area) : 0;
    QRect line(inset, inset, area.width() - 2 * inset, lineHeight);
    for (const auto &[text, colour, bold] : { std::tuple { staleReason, staleNoteColour, true },
                                              std::tuple { errorText, errorNoteColour, false } }) {
        if (text.isEmpty())
            continue;
        font.setBold(bold);
        painter.setFont(font);
        drawNote(painter, line, colour, text);
        line.translate(0, lineHeight);
    }
    painter.setFont(before);
    painter.setPen(pen);
}

int latchedBorderWidth(const QSize &area)
{
    return 3 * std::clamp(std::min(area.width(), area.height()) / 32, 1, 5);
}

// Outside in: the level's colour, the ink that reads on it, the level's colour again.
void drawLatchedBorder(QPainter &painter, const QSize &area, const QColor &colour)
{
    const int ring = latchedBorderWidth(area) / 3;
    QRect edge(QPoint(0, 0), area);
    for (const QColor &fill : { colour, inkOn(colour), colour }) {
        painter.fillRect(QRect(edge.left(), edge.top(), edge.width(), ring), fill);
        painter.fillRect(QRect(edge.left(), edge.bottom() - ring + 1, edge.width(), ring), fill);
        painter.fillRect(QRect(edge.left(), edge.top(), ring, edge.height()), fill);
        painter.fillRect(QRect(edge.right() - ring + 1, edge.top(), ring, edge.height()), fill);
        edge.adjust(ring, ring, -ring, -ring);
    }
}

namespace {

// The digits' and the note's shares, and the note's bounds. The note is laid out a little
// above 40 % of the digits, for what hinting takes from either height.
constexpr double noteShareOfDigits = 0.45;
constexpr int largestNoteCapitals = 80;

// How large the readout's digits come out in an area, and the note's capitals at a pixel
// size: the readout's texts measured as the readout measures them, with the widget's font,
// then fitted in whole points; ink heights scale with the pixel size to a pixel or so.
class TextHeights
{
public:
    TextHeights()
    {
        const QFont font;
        const QFontMetricsF metrics(font);
        const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
        // The narrowest readout, whose digits are the largest: a blank for the tens (8.888).
        main = metrics.boundingRect(reference, Qt::AlignCenter, QStringLiteral(" 8.8")).size();
        extra = metrics.boundingRect(reference, Qt::AlignCenter, QStringLiteral("88")).size();
        points = font.pointSizeF();
        const QScreen *screen = QGuiApplication::primaryScreen();
        pixelsPerPoint = (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
        QFont large;
        large.setPixelSize(100);
        digitShare = QFontMetricsF(large).tightBoundingRect(QStringLiteral("8")).height() / 100.0;
        large.setBold(true);
        capitalShare = QFontMetricsF(large).tightBoundingRect(QStringLiteral("H")).height() / 100.0;
    }

    double digits(const QRect &readout) const
    {
        const QRectF fitted = readoutGeometry(readout.size(), main, extra).main;
        if (fitted.isEmpty())
            return 0.0;
        const double ratio
            = std::max(main.width() / fitted.width(), main.height() / fitted.height());
        return digitShare * std::max(1, int(points / ratio)) * pixelsPerPoint;
    }
    double capitals(int pixelSize) const { return capitalShare * pixelSize; }
    int largestLatchedPixels() const { return int(largestNoteCapitals / capitalShare); }

private:
    QSizeF main;
    QSizeF extra;
    double points = 0.0;
    double pixelsPerPoint = 1.0;
    double digitShare = 0.0;
    double capitalShare = 0.0;
};

QFont noteFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The note's lines: the whole text, or the level's name over the time.
QVector<QStringList> noteLinings(const QString &text)
{
    QVector<QStringList> linings { { text } };
    const int split = text.lastIndexOf(QLatin1Char(' '));
    if (split > 0)
        linings.append({ text.left(split), text.mid(split + 1) });
    return linings;
}

enum class Placement { Below, Beside };

// The note in `inside` at this pixel size and lining, standing on its bottom left corner,
// with the readout above it or to its right; an empty layout where it does not fit.
LatchedNoteLayout placedNote(const QRect &inside, const QSize &area, int pixelSize,
                             const QStringList &lines, Placement placement)
{
    const QFontMetrics metrics(noteFont(pixelSize));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = widest + 2 * notePadding;
    const int height = int(lines.size()) * metrics.height() + 2 * notePadding;
    const bool below = placement == Placement::Below;
    if (below ? width > inside.width() || height >= inside.height()
              : width >= inside.width() || height > inside.height())
        return {};
    const QRect plate(inside.left(), inside.bottom() - height + 1, width, height);
    const QRect readout = below
        ? QRect(0, 0, area.width(), plate.top())
        : QRect(plate.right() + 1, 0, area.width() - plate.right() - 1, area.height());
    return { lines, pixelSize, metrics.height(), plate, readout };
}

} // namespace

// For each place and lining, the smallest note that is large enough beside the digits it
// leaves room for: a larger note only takes more from them. Where even the largest note that
// fits is too small beside the digits that its place leaves, the readout is made narrower.
// Of them all, the one with the largest digits.
LatchedNoteLayout latchedNoteLayout(const QSize &area, const QString &text)
{
    LatchedNoteLayout best;
    best.readout = QRect(QPoint(0, 0), area);
    if (text.isEmpty() || area.isEmpty())
        return best;
    const TextHeights heights;
    const int border = latchedBorderWidth(area);
    const QRect inside = QRect(QPoint(0, 0), area).adjusted(border, border, -border, -border);
    const int largestPixels = heights.largestLatchedPixels();
    double bestDigits = 0.0;
    const auto consider = [&](const LatchedNoteLayout &layout) {
        const double digits = heights.digits(layout.readout);
        if (digits >= readableDigitPixels && digits > bestDigits) {
            best = layout;
            bestDigits = digits;
        }
    };
    for (const Placement placement : { Placement::Below, Placement::Beside }) {
        for (const QStringList &lines : noteLinings(text)) {
            LatchedNoteLayout largest;
            for (int pixelSize = smallestNotePixels; pixelSize <= largestPixels; ++pixelSize) {
                const LatchedNoteLayout layout
                    = placedNote(inside, area, pixelSize, lines, placement);
                if (layout.lines.isEmpty())
                    break;
                largest = layout;
                if (heights.capitals(pixelSize)
                        >= noteShareOfDigits * heights.digits(layout.readout)
                    || pixelSize == largestPixels) {
                    consider(layout);
                    largest = LatchedNoteLayout();
                    break;
                }
            }
            if (largest.lines.isEmpty())
                continue;
            // As narrow as the digits the note stands beside, found by halving.
            const double digits = heights.capitals(largest.pixelSize) / noteShareOfDigits;
            int narrow = 1;
            int wide = largest.readout.width();
            while (wide - narrow > 1) {
                const int middle = (narrow + wide) / 2;
                largest.readout.setWidth(middle);
                (heights.digits(largest.readout) <= digits ? narrow : wide) = middle;
            }
            largest.readout.setWidth(narrow);
            consider(largest);
        }
    }
    return best;
}

void drawLatchedNote(QPainter &painter, const LatchedNoteLayout &layout, const QColor &colour)
{
    if (layout.lines.isEmpty())
        return;
    const QFont before = painter.font();
    const QPen pen = painter.pen();
    painter.fillRect(layout.plate, colour);
    painter.setFont(noteFont(layout.pixelSize));
    painter.setPen(inkOn(colour));
    QRect line(layout.plate.left() + notePadding, layout.plate.top() + notePadding,
               layout.plate.width() - 2 * notePadding, layout.lineHeight);
    for (const QString &text : layout.lines) {
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, text);
        line.translate(0, layout.lineHeight);
    }
    painter.setFont(before);
    painter.setPen(pen);
}

int focusFrameWidth()
{
    return 3;
}

// Dashes of two pen widths with gaps as long, over a white line, so that the frame shows on
// every background.
void drawFocusFrame(QPainter &painter, const QSize &area)
{
    const int width = focusFrameWidth();
    const int inset = latchedBorderWidth(area) + width / 2;
    const QRect line = QRect(QPoint(0, 0), area).adjusted(inset, inset, -inset - 1, -inset - 1);
    if (line.width() <= 0 || line.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawRect(line);
    QPen dashes(Qt::black, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({ 2.0, 2.0 });
    painter.setPen(dashes);
    painter.drawRect(line);
    painter.restore();
}
