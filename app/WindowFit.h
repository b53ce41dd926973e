#pragma once

#include <QSize>

class QMainWindow;

// The digits of a readout are this high, at the least, in a window that opens at its fitted size.
constexpr int readableDigitPixels = 12;

// The size a display needs for its readout digits to be readableDigitPixels high.
QSize readableDisplaySize();

// Grows the window, not yet shown, until each of its value displays is readableDisplaySize(),
// but never beyond the available geometry of its screen; a window whose displays are readable
// already keeps its size.
void fitWindowToDisplays(QMainWindow &window);
