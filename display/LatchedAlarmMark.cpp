/*
 * Paints a latched alarm's note from a kept image. drawNote first asks layout for the note's
 * place, and layout drops the image whenever level, entry time or area differs from the kept key,
 * so the next draw renders it again.
 */
#include "display/LatchedAlarmMark.h"

#include "config/AlertLevel.h"
#include "display/PixelLine.h"

#include <QPainter>

bool LatchedAlarmMark::Key::operator==(const Key &other) const
{
    return level == other.level && enteredMs == other.enteredMs && area == other.area;
}

const LatchedNoteLayout &LatchedAlarmMark::layout(const QSize &area,
                                                  const ChannelState::Alarm &alarm)
{
    const Key key { alarm.latchedLevel(), alarm.enteredMs(), area };
    if (!(key == kept)) {
        kept = key;
        keptLayout = latchedNoteLayout(area, alarm.label());
        // The null plate is what tells drawNote to render again; a plate left here would show the
        // previous alarm's text.
        plate = QImage();
    }
    return keptLayout;
}

void LatchedAlarmMark::drawNote(QPainter &painter, const QSize &area,
                                const ChannelState::Alarm &alarm)
{
    const LatchedNoteLayout &note = layout(area, alarm);
    if (note.lines.isEmpty())
        return;
    const QColor &colour = alarm.latchedLevel()->Color;
    if (!isWholePixelShift(painter.deviceTransform())) {
        drawLatchedNote(painter, note, colour);
        return;
    }
    if (plate.isNull()) {
        plate = QImage(note.plate.size(), QImage::Format_ARGB32_Premultiplied);
        plate.fill(Qt::transparent);
        QPainter onPlate(&plate);
        // Moves the note's top-left corner to pixel 0, 0 of the plate; drawImage below puts it
        // back in place.
        onPlate.translate(-note.plate.topLeft());
        drawLatchedNote(onPlate, note, colour);
    }
    painter.drawImage(note.plate.topLeft(), plate);
}
