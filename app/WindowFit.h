#pragma once

#include <QSize>

class QMainWindow;
class QLabel;
class QScrollArea;
class QStringList;

// The digits of a readout are this high, at the least, in a window that opens at its fitted size.
constexpr int readableDigitPixels = 12;

// The size a display needs for its readout digits to be readableDigitPixels high.
QSize readableDisplaySize();

// Grows the window, not yet shown, until it shows all of `panels` (whose displays are at least
// readableDisplaySize()) and each of `statusTexts` whole in `statusLine`, but never beyond the
// available geometry of its screen, where the panels scroll instead; a window that shows them
// already keeps its size. A window without panels keeps its size.
void fitWindowToPanels(QMainWindow &window, const QScrollArea &panels, const QLabel &statusLine,
                       const QStringList &statusTexts);
