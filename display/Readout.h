#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Whether a display value lies within what the readout's digits can show.
enum class ReadoutRange { Within, Over, Under };
ReadoutRange readoutRange(double v);

// The numeric readout: mainText as large as the area allows, extraText at half that scale
// to its right, both on one bottom line. A pair limited by the width starts at the left edge
// and is centred vertically; one limited by the height fills it and is centred horizontally.
// Measures with the painter's current font and draws with the application's default font.
// A value out of range gets its mark in the free space above the extra text: a triangle
// pointing up for over-range, down for under-range.
void drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                 const QString &extraText, ReadoutRange range = ReadoutRange::Within);

// The out-of-range mark inside `column`, the space above the extra text (empty for Within).
QPolygonF readoutRangeMark(ReadoutRange range, const QRectF &column);
