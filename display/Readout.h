#pragma once

#include <QSizeF>
#include <QString>

class QPainter;

// The numeric readout: mainText as large as the area allows, extraText at half that scale
// to its right, both on one bottom line. A pair limited by the width starts at the left edge
// and is centred vertically; one limited by the height fills it and is centred horizontally.
// Measures with the painter's current font and draws with the application's default font.
void drawReadout(QPainter &painter, const QSizeF &area, const QString &mainText,
                 const QString &extraText);
