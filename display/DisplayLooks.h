#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;

// What a display adds to its picture when the reading cannot be taken at face value. All of
// it is drawn plainly, over the finished frame.

// The veil over a stale frame: the last value and trace stay readable but plainly faded, and
// a grey hatch across it tells it from every level colour, a blink's paler phase included.
extern const QColor staleVeilColour;
extern const QColor staleHatchColour;
// The notes' colours: why the value is stale, and the last error answer.
extern const QColor staleNoteColour;
extern const QColor errorNoteColour;

void drawStaleVeil(QPainter &painter, const QSize &area);

// Small lines of text along the top edge, each on a pale band so that it stays legible over
// the trace and the digits: the stale reason first (in bold), then the error text; an empty
// text takes no line. Long texts are cut with an ellipsis at the display's width.
void drawDisplayNotes(QPainter &painter, const QSize &area, const QString &staleReason,
                      const QString &errorText);

// The mark of an alarm that is no longer standing but not yet acknowledged, in two parts: its
// note, `text` (the level's name and the time the value entered it) along the bottom edge on
// a band of the alarm level's colour, drawn under the digits and the trace so that it never
// hides the value; and a border in that colour, drawn over everything.
void drawLatchedNote(QPainter &painter, const QSize &area, const QColor &colour,
                     const QString &text);
// Whether a display has room for the note below the digits' ink: at its largest the readout
// fills the display's height, and its digits leave free only the lowest fifth, which the font
// keeps for descenders. A smaller display gets no note (it would run through the digits); the
// border marks the alarm, and the status line and the panel's tooltip name it.
bool latchedNoteFits(const QSize &area);
void drawLatchedBorder(QPainter &painter, const QSize &area, const QColor &colour);

// The pixel height of a note line in a display of the given height: small, but never below
// what can be read.
int noteLineHeight(int displayHeight);
