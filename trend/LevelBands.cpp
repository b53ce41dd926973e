/*
 * Turns the alert levels that have a band into horizontal zones attached to a plot.
 */
#include "trend/LevelBands.h"

#include "trend/TrendLayers.h"

#include <QPen>
#include <qwt_plot_zoneitem.h>

void addLevelBands(QwtPlot *plot, const AlertLevelTable &levels)
{
    const int count = levels.levels.size();
    for (int i = 0; i < count; ++i) {
        const AlertLevel &level = levels.levels.at(i);
        if (!hasBand(level))
            continue;
        auto *band = new QwtPlotZoneItem();
        band->setTitle(level.Name);
        band->setOrientation(Qt::Horizontal);
        band->setInterval(level.RangeLow, level.RangeHigh);
        band->setBrush(level.Color);
        band->setPen(QPen(Qt::NoPen));
        // Three levels get 0.75, 0.5 and 0.25 above TrendLayers::bands, so the first lies on top
        // and all stay below the grid.
        band->setZ(TrendLayers::bands + double(count - i) / (count + 1));
        band->attach(plot);
    }
}

bool hasBand(const AlertLevel &level)
{
    // Equal or reversed limits count as an empty range.
    return level.Color.isValid() && level.RangeLow < level.RangeHigh;
}
