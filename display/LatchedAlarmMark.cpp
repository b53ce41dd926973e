/*
 * Draws a latched alarm's note from a single kept image, which is rendered again only when the
 * level, the time of entry or the display's size differs from the last call.
 */
#include "LatchedAlarmMark.h"

#include "AlertLevel.h"
#include "DisplayLooks.h"
#include "PixelLine.h"

#include <QPainter>

#include <algorithm>

bool LatchedAlarmMark::Key::operator==(const Key &other) const
{
    return level == other.level && enteredMs == other.enteredMs && area == other.area;
}

void LatchedAlarmMark::drawNote(QPainter &painter, const QSize &area,
                                const ChannelState::Alarm &alarm)
{
    if (!latchedNoteFits(area))
        return;
    const QColor &colour = alarm.level->Color;
    if (!isWholePixelShift(painter.deviceTransform())) {
        drawLatchedNote(painter, area, colour, alarm.label());
        return;
    }
    // The note's text is clipped to its line.
    const int top = area.height() - std::min(noteLineHeight(area.height()), area.height());
    const Key key { alarm.level, alarm.enteredMs, area };
    if (!(key == kept) || note.isNull()) {
        kept = key;
        note = QImage(area.width(), area.height() - top, QImage::Format_ARGB32_Premultiplied);
        note.fill(Qt::transparent);
        QPainter onNote(&note);
        // Brings the line at the bottom of the area to the top of the image: for a height of 90
        // the line is 16 high, so everything moves up by 74.
        onNote.translate(0, -top);
        drawLatchedNote(onNote, area, colour, alarm.label());
    }
    painter.drawImage(0, top, note);
}
