#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Draws text into rect with the font's point size scaled in one step from `measured` (the
// text's size with the painter's current font) so that it fills rect; maxPt > 0 caps the
// size. The size is whole points and never below 1, so a tiny rectangle still gets a valid
// font. The painter is left with font at its own size. This is the fitting of
// ChCoord::drawTextFit for a caller that already knows the text's size.
void drawFittedText(QPainter &painter, const QRectF &rect, QFont font, int flags,
                    const QString &text, const QSizeF &measured, double maxPt);
