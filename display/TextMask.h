#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws text as painter.drawText(rect, flags, text) does. Text in the display's black is
// drawn plainly the first time, and from the second time on blended from the coverage mask
// that a drawing on a transparent image leaves: the same pixels, since both add black at the
// same coverage to what lies beneath, and the mask is made from the settled drawing that
// plain drawing also gives from its second time on. Masks are shared by all displays,
// bounded in memory, and forgotten when the application's fonts change. A painter whose
// pixels could differ (a transform other than a whole-pixel shift, another pen, a clip of
// its own, a device that is not a raster image) and the tiniest text draw the text itself.
void drawTextCached(QPainter &painter, const QRectF &rect, int flags, const QString &text);
