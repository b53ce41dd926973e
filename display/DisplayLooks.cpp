#include "DisplayLooks.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

const QColor staleVeilColour(255, 255, 255, 170);
const QColor staleNoteColour(60, 60, 60);
const QColor errorNoteColour(170, 0, 0);

namespace {

const QColor noteBandColour(255, 255, 255, 215);
constexpr int smallestNotePixels = 9;
constexpr int largestNotePixels = 14;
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

} // namespace

int noteLineHeight(int displayHeight)
{
    return std::clamp(displayHeight / 6, smallestNotePixels, largestNotePixels) + notePadding;
}

void drawStaleVeil(QPainter &painter, const QSize &area)
{
    painter.fillRect(QRect(QPoint(0, 0), area), staleVeilColour);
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
    painter.setFont(font);
    QRect line(0, 0, area.width(), lineHeight);
    for (const auto &[text, colour] :
         { std::pair { staleReason, staleNoteColour }, std::pair { errorText, errorNoteColour } }) {
        if (text.isEmpty())
            continue;
        drawNote(painter, line, colour, text);
        line.translate(0, lineHeight);
    }
    painter.setFont(before);
    painter.setPen(pen);
}
