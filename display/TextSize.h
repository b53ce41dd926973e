#pragma once

#include <QSizeF>
#include <QString>

class QPainter;

// The size of text laid out centred (Qt::AlignCenter) with the painter's current font, as
// QPainter::boundingRect gives it. The size does not depend on where the text is laid out,
// so it is measured once per text, font and resolution and kept; the readout's few hundred
// texts then cost a lookup instead of a text layout. A painter that scales is measured
// every time.
QSizeF centredTextSize(QPainter &painter, const QString &text);
