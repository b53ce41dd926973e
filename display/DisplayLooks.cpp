/*
 * Paints what a display adds to its picture: the veil, the small lines of text and the two parts
 * of a latched alarm's mark. The sizes of text, bands and border, and the check for room, derive
 * from noteLineHeight, so they scale together with the display's height. Both kinds of note go
 * through drawNote, which changes the pen; its callers therefore save the painter's font and pen
 * and put them back. Nothing is kept between calls.
 */
#include "DisplayLooks.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <tuple>

const QColor staleVeilColour(255, 255, 255, 170);
const QColor staleHatchColour(96, 96, 96);
const QColor staleNoteColour(60, 60, 60);
const QColor errorNoteColour(170, 0, 0);

namespace {

const QColor noteBandColour(255, 255, 255, 215);
constexpr int smallestNotePixels = 9;
constexpr int largestNotePixels = 14;
constexpr int notePadding = 2;

void drawNote(QPainter &painter, const QRect &line, const QColor &colour, const QString &text,
              const QColor &band = noteBandColour)
{
    const QString shown
        = painter.fontMetrics().elidedText(text, Qt::ElideRight, line.width() - 2 * notePadding);
    const int width = painter.fontMetrics().horizontalAdvance(shown) + 2 * notePadding;
    // The band is only as wide as the shown text with its padding, so the rest of the picture
    // stays uncovered; the cap keeps it inside a line too narrow even for the ellipsis.
    painter.fillRect(QRect(line.left(), line.top(), std::min(width, line.width()), line.height()),
                     band);
    painter.setPen(colour);
    painter.drawText(line.adjusted(notePadding, 0, -notePadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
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
                      const QString &errorText)
{
    if (staleReason.isEmpty() && errorText.isEmpty())
        return;
    const int lineHeight = noteLineHeight(area.height());
    QFont font;
    font.setPixelSize(lineHeight - notePadding);
    const QFont before = painter.font();
    const QPen pen = painter.pen();
    QRect line(0, 0, area.width(), lineHeight);
    for (const auto &[text, colour, bold] : { std::tuple { staleReason, staleNoteColour, true },
                                              std::tuple { errorText, errorNoteColour, false } }) {
        // An empty text is skipped before the line moves down, so an error without a stale reason
        // takes the top line.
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

namespace {

int latchedBorderWidth(const QSize &area)
{
    // Note lines are 11 to 16 pixels high, so the border is 2 to 4 pixels wide.
    return std::max(2, noteLineHeight(area.height()) / 4);
}

} // namespace

void drawLatchedBorder(QPainter &painter, const QSize &area, const QColor &colour)
{
    const int border = latchedBorderWidth(area);
    painter.fillRect(QRect(0, 0, area.width(), border), colour);
    painter.fillRect(QRect(0, area.height() - border, area.width(), border), colour);
    painter.fillRect(QRect(0, 0, border, area.height()), colour);
    painter.fillRect(QRect(area.width() - border, 0, border, area.height()), colour);
}

bool latchedNoteFits(const QSize &area)
{
    // The comparison is strict: a height of 56 has a line of 11 and passes (56 > 55), while 60 has
    // a line of 12 and does not (60 > 60).
    return area.height() > 5 * noteLineHeight(area.height());
}

void drawLatchedNote(QPainter &painter, const QSize &area, const QColor &colour,
                     const QString &text)
{
    if (!latchedNoteFits(area))
        return;
    const int lineHeight = noteLineHeight(area.height());
    QFont font;
    font.setPixelSize(lineHeight - notePadding);
    font.setBold(true);
    const QFont before = painter.font();
    const QPen pen = painter.pen();
    painter.setFont(font);
    // Black or white, whichever reads better on the level's colour.
    const QColor ink = qGray(colour.rgb()) > 128 ? Qt::black : Qt::white;
    drawNote(painter, QRect(0, area.height() - lineHeight, area.width(), lineHeight), ink, text,
             colour);
    painter.setFont(before);
    painter.setPen(pen);
}
