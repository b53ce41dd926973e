#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;

// What a display adds to its picture when the reading cannot be taken at face value. All of
// it is drawn plainly, over the finished frame.

// The veil over a stale frame: the last value and trace stay readable but plainly faded.
extern const QColor staleVeilColour;
// The notes' colours: why the value is stale, and the last error answer.
extern const QColor staleNoteColour;
extern const QColor errorNoteColour;

void drawStaleVeil(QPainter &painter, const QSize &area);

// Small lines of text along the top edge, each on a pale band so that it stays legible over
// the trace and the digits: the stale reason first, then the error text; an empty text takes
// no line. Long texts are cut with an ellipsis at the display's width.
void drawDisplayNotes(QPainter &painter, const QSize &area, const QString &staleReason,
                      const QString &errorText);

// The pixel height of a note line in a display of the given height: small, but never below
// what can be read.
int noteLineHeight(int displayHeight);
