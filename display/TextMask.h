#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws text as painter.drawText(rect, flags, text) does. Text that Qt fills as outlines on
// every paint (glyphs too large for its glyph cache) in the display's black is kept instead
// as the coverage mask that such a fill leaves, and blended from there. The blend gives the
// same pixels as the fill, since both add black at the same coverage to what lies beneath;
// only now and then an edge pixel differs by a level or two, where the mask's shift by whole
// pixels rounds an outline point to the neighbouring 64th of a pixel. Masks are shared by all
// displays and bounded in memory; a painter whose pixels could differ more (a transform
// other than a whole-pixel shift, another pen, a clip of its own, a device that is not a
// raster image) draws the text itself.
void drawTextCached(QPainter &painter, const QRectF &rect, int flags, const QString &text);
