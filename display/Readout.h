#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Whether a display value lies within what the readout's digits can show.
enum class ReadoutRange { Within, Over, Under };
ReadoutRange readoutRange(double v);

// Where the readout's two texts go in an area, from their sizes as the painter's font
// measures them laid out centred: mainText as large as the area allows, extraText at half
// that scale to its right, both on one bottom line. A pair limited by the width starts at
// the left edge and is centred vertically; one limited by the height fills it and is
// centred horizontally. The column is the free space above the extra text.
struct ReadoutGeometry
{
    QRectF main;
    QRectF extra;
    QRectF column;
};
ReadoutGeometry readoutGeometry(const QSizeF &area, const QSizeF &mainSize,
                                const QSizeF &extraSize);

// The text's size laid out centred (Qt::AlignCenter) with the painter's current font, as
// QPainter::boundingRect gives it.
QSizeF centredTextSize(QPainter &painter, const QString &text);

// What drawing a readout measured: the texts' sizes and where they went.
struct MeasuredReadout
{
    QSizeF mainSize;
    QSizeF extraSize;
    ReadoutGeometry geometry;
};

// The numeric readout drawn the plain way: both texts measured with the painter's current
// font, then drawn with the application's default font fitted to their rectangles, in the
// order and with the calls of ChCoord::drawTextFit. A value out of range gets its mark.
MeasuredReadout drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                            const QString &extraText, ReadoutRange range = ReadoutRange::Within);

// The out-of-range mark drawn with the pen's colour into the column (nothing for Within).
void drawRangeMark(QPainter &painter, ReadoutRange range, const QRectF &column);

// The out-of-range mark inside `column`, the space above the extra text (empty for Within).
QPolygonF readoutRangeMark(ReadoutRange range, const QRectF &column);
