#pragma once

#include <QSize>

class QMainWindow;
class QLabel;
class QScrollArea;
class QStringList;

// The size a display needs for its readout digits to be readableDigitPixels high.
QSize readableDisplaySize();

// The displays of 100 panels, ten by ten, in a window of 1920 x 1080: the window opens with
// every display at least this large where its screen has the room.
constexpr QSize openingDisplaySize(177, 70);

// Grows the window, not yet shown, until it shows all of `panels` with their displays at least
// openingDisplaySize and each of `statusTexts` whole in `statusLine`, but never beyond the
// available geometry of its screen, where the displays get smaller, down to their minimum
// (readableDisplaySize()), and then the panels scroll; a window that shows them already keeps
// its size. A window without panels keeps its size.
void fitWindowToPanels(QMainWindow &window, const QScrollArea &panels, const QLabel &statusLine,
                       const QStringList &statusTexts);
