#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws text as painter.drawText(rect, flags, text) does. It is drawn plainly: a kept picture
// of a whole text goes stale whenever FreeType's hinting of large glyphs moves with what was
// drawn before, and costs a mask per text. The display's readout keeps masks per glyph
// instead (ReadoutPainter).
void drawTextCached(QPainter &painter, const QRectF &rect, int flags, const QString &text);
