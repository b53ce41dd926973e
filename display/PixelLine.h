#pragma once

#include <QLine>
#include <QPointF>
#include <QSize>
#include <QTransform>

#include <optional>

// The line in whole pixels between two end points given in widget pixels: each coordinate
// truncated toward zero. A coordinate beyond the range of an int (an enormous value, or an
// infinite one from a full scale of 0) is put just outside the widget on its own side, where
// the painter clips it; a segment with an undefined (NaN) end is not drawn at all.
std::optional<QLine> pixelLine(const QPointF &from, const QPointF &to, const QSize &widget);
// One coordinate of such a line, for a widget `extent` pixels wide (or high).
std::optional<int> pixelCoordinate(double coordinate, int extent);

// Whether the transform only moves by whole pixels: drawing through it lands on the same
// pixels, rounded the same way, as drawing without it.
bool isWholePixelShift(const QTransform &transform);
