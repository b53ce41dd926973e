#pragma once

#include <QString>

struct TrendChannel;
class QwtPlot;

// The axes of a trend: local time along the bottom, its labels from milliseconds to days as
// the visible span asks, with the day or days in view as its title; the display scale on the
// left, with the level bands named beside it; and, when the module has a "Unit", the same
// values in raw units on the right, kept in step with the left one through every zoom. Also
// the grid at the major ticks.
void setUpTrendAxes(QwtPlot *plot, const TrendChannel &channel);

// The bottom axis's title for a time range: "Local time, <day>" or "Local time, <day> – <day>".
QString timeAxisTitle(double fromMs, double toMs);
