#pragma once

#include <QColor>
#include <QLine>
#include <QSize>

class QPainter;

// Draws one-pixel segments of an opaque colour straight into the image that the painter
// paints on, pixel for pixel as Qt draws a line with a one-pixel pen without antialiasing,
// at a fraction of the cost. Only a painter that DirectImage can draw for is drawn into this
// way, and only segments that lie wholly within the widget `area` (Qt clips the others, which
// moves where it rounds them): the segments left to draw are moved to the front of `lines`
// and their number is returned, for the painter to draw.
int drawSegmentsDirectly(QPainter &painter, const QSize &area, const QColor &colour, QLine *lines,
                         int count);
