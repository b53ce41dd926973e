#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class QPainter;
class QSize;

// A value display's frame drawn the plain way, one QPainter call per shape and every text
// measured and fitted afresh: the background, 11 grid lines, the readout of `value` (main
// digits and, at half scale, the extra digits) and one segment between each pair of
// neighbouring `history` values. It is what the display must look like, and the floor that
// its painting is measured against.
void drawReferenceFrame(QPainter &painter, const QSize &size, const QColor &background,
                        double value, const QVector<double> &history);

// What a display adds over its frame when its value cannot be taken at face value, or when
// an alarm is latched.
struct ReferenceLooks
{
    QString staleReason; // empty: current
    QString errorText; // empty: the last answer was good
    QString latchedAlarm; // the latched alarm's note ("Alarm 14:02:11"); empty: none
    QColor latchedColour; // its level's colour
    bool focused = false; // its panel has the keyboard's focus
};

// The frame as above with the looks: the stale veil over the frame, the focus frame over it,
// then the notes; a latched alarm's note below or beside a readout that leaves it room, over
// all of them, and its border over everything. A display without a value is drawn with a NaN
// `value` (its readout is dashes), an empty `history` and a white background.
void drawReferenceFrame(QPainter &painter, const QSize &size, const QColor &background,
                        double value, const QVector<double> &history, const ReferenceLooks &looks);
// The readout of `value` alone, as drawReferenceFrame draws it into a frame of `size`, with
// the painter's pen and font.
void drawReferenceReadout(QPainter &painter, const QSize &size, double value);
