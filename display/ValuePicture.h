#pragma once

#include "display/ReadoutPainter.h"
#include "display/TracePoints.h"

#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVarLengthArray>

// What a new value changes in a display's picture when nothing is drawn over the readout and
// the trace: the readout's glyphs and the trace's segments, over the background's colour and
// the grid. Everything else of such a picture stays from one value to the next.
struct ValuePicture
{
    QSize size;
    QRgb background = 0;
    QString mainText;
    QString extraText;
    ReadoutPainter::Glyphs glyphs;
    TracePoints::Lines lines;
};

// The part outside which two pictures of one size and background have the same pixels: the
// bounds of the glyphs that differ, and in each of a few strips across the width the bounds
// of the old and the new trace in it. The rectangles may overlap; `bounds` holds them all.
struct ChangedParts
{
    static constexpr int mostStrips = 4;

    QVarLengthArray<QRect, mostStrips + 1> rects;
    QRect bounds;

    bool isEmpty() const { return rects.isEmpty(); }
};
ChangedParts changedParts(const ValuePicture &before, const ValuePicture &after);
