/*
 * Adds a margin of coloured strips and level names to a plot's scale. The constructor keeps the
 * levels that have a band, in table order; extent() claims the room for them, and draw() paints
 * the ordinary scale first and then the strips and names to its left. Both start from the base
 * class's extent, so a change to the spacing in one must be made in the other.
 */
#include "trend/BandScaleDraw.h"

#include "trend/LevelBands.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <qwt_scale_map.h>

#include <algorithm>

BandScaleDraw::BandScaleDraw(const AlertLevelTable &levels)
{
    for (const AlertLevel &level : levels.levels) {
        if (hasBand(level))
            bands.append(level);
    }
}

double BandScaleDraw::bandsWidth(const QFont &font) const
{
    if (bands.isEmpty())
        return 0.0;
    const QFontMetricsF metrics(font);
    double widest = 0.0;
    for (const AlertLevel &band : bands)
        widest = std::max(widest, metrics.horizontalAdvance(band.Name));
    // If the widest name takes 40, this is 3 + 5 + 3 + 40 + 3 = 54.
    return spacing + stripWidth + spacing + widest + spacing;
}

double BandScaleDraw::extent(const QFont &font) const
{
    return QwtScaleDraw::extent(font) + bandsWidth(font);
}

void BandScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtScaleDraw::draw(painter, palette);
    if (bands.isEmpty() || alignment() != LeftScale)
        return;
    const QFontMetricsF metrics(painter->font());
    // The base class's extent, since the one overridden here already includes the bands and would
    // push the strip out by their width.
    const double stripRight = pos().x() - QwtScaleDraw::extent(painter->font()) - spacing;
    const double top = pos().y();
    const double bottom = top + length();
    QList<QRectF> named;
    painter->save();
    for (const AlertLevel &band : bands) {
        // Pixel positions grow downwards, so the band's high value gives the upper edge. A band
        // wholly out of view has both ends clamped to the same edge, and its zero height skips it
        // below.
        const double from = std::clamp(scaleMap().transform(band.RangeHigh), top, bottom);
        const double to = std::clamp(scaleMap().transform(band.RangeLow), top, bottom);
        if (to - from < 1.0)
            continue;
        painter->fillRect(QRectF(stripRight - stripWidth, from, stripWidth, to - from), band.Color);
        const QSizeF size(metrics.horizontalAdvance(band.Name), metrics.height());
        const QRectF name(QPointF(stripRight - stripWidth - spacing - size.width(),
                                  (from + to - size.height()) / 2),
                          size);
        const bool free = std::none_of(named.cbegin(), named.cend(), [&name](const QRectF &taken) {
            return taken.intersects(name);
        });
        // A name that does not fit is left out rather than moved; its strip is already painted and
        // stays.
        if (!free || name.top() < top - 1 || name.bottom() > bottom + 1)
            continue;
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(name, Qt::AlignRight | Qt::AlignVCenter, band.Name);
        named.append(name);
    }
    painter->restore();
}
