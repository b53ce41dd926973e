#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

// What a display adds to its picture when the reading cannot be taken at face value. All of
// it is drawn plainly, over the finished frame.

// The readout's digits are never smaller than this, in pixels: a window opens at a size that
// keeps them so, and a latched alarm's note takes room from them only down to it.
constexpr int readableDigitPixels = 12;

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
// text takes no line. Long texts are cut with an ellipsis at the display's width. Inside the
// latched border when there is one, so that it does not cover them.
void drawDisplayNotes(QPainter &painter, const QSize &area, const QString &staleReason,
                      const QString &errorText, bool latched = false);

// The mark of an alarm that is no longer standing but not yet acknowledged, in two parts: its
// note, `text` (the level's name and the time the value entered it) in bold on an opaque plate
// of the alarm level's colour in the bottom left corner, inside the border, so that it reads over
// the trace and the stale hatch alike; and a double border, two rings of the level's colour
// with a ring of black or white between them, which tells the mark apart from every level's
// background without its colour.
//
// The note's capitals are at least 40 % as high as the digits beside them, up to capitals
// as high as 40 % of 200-pixel digits. The plate stands in the bottom left corner, and the
// readout gives up the room of the plate above it or beside it, so that the plate never
// covers the digits; where the note would still be too small beside the digits, the readout
// is made narrower. The layout is the one that keeps the digits largest, with the note on
// one line or on two (the level's name over the time). A display that cannot keep its digits
// legible next to the note shows none: the border marks the alarm, and the status line and the
// panel's tooltip name it.
struct LatchedNoteLayout
{
    QStringList lines; // empty: no note
    int pixelSize = 0; // of the note's bold font
    int lineHeight = 0;
    QRect plate; // behind the text
    QRect readout; // the readout's area; the display's without a note
};
LatchedNoteLayout latchedNoteLayout(const QSize &area, const QString &text);
void drawLatchedNote(QPainter &painter, const LatchedNoteLayout &layout, const QColor &colour);
void drawLatchedBorder(QPainter &painter, const QSize &area, const QColor &colour);
// The double border's width: three rings of a third of it each.
int latchedBorderWidth(const QSize &area);

// The frame of the panel that has the keyboard's focus: dashes of black on white, inside the
// room of the latched border, so that both show at once and neither is told by colour. It is
// drawn under the notes and the latched alarm's note, which it would cover at their edges.
void drawFocusFrame(QPainter &painter, const QSize &area);
int focusFrameWidth();

// The pixel height of a note line in a display of the given height: small, but never below
// what can be read.
int noteLineHeight(int displayHeight);
