/*
 * Hands the text straight to the painter and keeps nothing between calls.
 */
#include "TextMask.h"

#include <QPainter>

void drawTextCached(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    painter.drawText(rect, flags, text);
}
