#pragma once

#include <QSize>

class QMainWindow;
class QScrollArea;

// The digits of a readout are this high, at the least, in a window that opens at its fitted size.
constexpr int readableDigitPixels = 12;

// The size a display needs for its readout digits to be readableDigitPixels high.
QSize readableDisplaySize();

// Grows the window, not yet shown, until it shows all of `panels` (whose displays are at least
// readableDisplaySize()), but never beyond the available geometry of its screen, where the
// panels scroll instead; a window that shows them all already keeps its size.
void fitWindowToPanels(QMainWindow &window, const QScrollArea &panels);
