#pragma once

#include <QColor>
#include <QVector>

class QPainter;
class QSize;

// A value display's frame drawn the plain way, one QPainter call per shape and every text
// measured and fitted afresh: the background, 11 grid lines, the readout of `value` (main
// digits and, at half scale, the extra digits) and one segment between each pair of
// neighbouring `history` values. It is what the display must look like, and the floor that
// its painting is measured against.
void drawReferenceFrame(QPainter &painter, const QSize &size, const QColor &background,
                        double value, const QVector<double> &history);

// The readout of `value` alone, as drawReferenceFrame draws it into a frame of `size`, with
// the painter's pen and font.
void drawReferenceReadout(QPainter &painter, const QSize &size, double value);
