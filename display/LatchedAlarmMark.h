#pragma once

#include "channel/ChannelState.h"
#include "display/DisplayLooks.h"

#include <QImage>
#include <QSize>

class QPainter;

// The note of a latched alarm, with the pixels of drawLatchedNote, at the cost of one image.
// An alarm may stay latched for a whole night, and laying out its text on every frame costs
// more than the rest of the frame; the text does not change while the alarm stays latched,
// so the note's layout and its plate are kept as drawn for as long as the alarm and the
// display's size stay. A painter that scales or moves by part of a pixel gets the note drawn
// for it.
class LatchedAlarmMark
{
public:
    // Where the note goes, and what it leaves the readout.
    const LatchedNoteLayout &layout(const QSize &area, const ChannelState::Alarm &alarm);
    void drawNote(QPainter &painter, const QSize &area, const ChannelState::Alarm &alarm);

private:
    struct Key
    {
        const AlertLevel *level = nullptr;
        qint64 enteredMs = 0;
        QSize area;

        bool operator==(const Key &other) const;
    };

    Key kept;
    LatchedNoteLayout keptLayout;
    QImage plate; // the note's plate with its text, as drawn for `kept`
};
