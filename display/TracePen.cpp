/*
 * Wraps a colour in a one-pixel RGB32 image, dropping its alpha.
 */
#include "display/TracePen.h"

#include <QBrush>
#include <QImage>

QPen textureTracePen(const QColor &colour)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(colour);
    return QPen(QBrush(pixel), 1);
}
