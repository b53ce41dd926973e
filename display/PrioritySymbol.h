#pragma once

#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// An alarm priority as operators see it next to a level's name and in the alarm summary: a
// shape of its own with the number in it, so that the four are told apart without their
// colours: 1 (urgent) a triangle, 2 a diamond, 3 a square, 4 a circle.
namespace PrioritySymbol {

// Draws the symbol of priority 1 to 4 centred in `box`; anything else draws nothing.
void draw(QPainter &painter, const QRectF &box, int priority);
// The symbol in a square pixmap of `side` pixels, transparent around the shape.
QPixmap pixmap(int priority, int side);
// "1 urgent" ... "4 low": what a screen reader or a tooltip says of it.
QString words(int priority);

} // namespace PrioritySymbol
