#pragma once

#include "config/AlertLevel.h"

class QwtPlot;

// Each level's band of display values shaded behind the trace in the level's colour. Where
// bands overlap the level listed first wins, as it does for the display, so it lies on top.
// A level without a valid colour has no band.
void addLevelBands(QwtPlot *plot, const AlertLevelTable &levels);

// Whether the level has a band: a valid colour and a range that is not empty.
bool hasBand(const AlertLevel &level);
