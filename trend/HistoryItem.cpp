/*
 * Turns a time axis's limits into whole milliseconds, rounding outwards: 1000.4 to 2000.2 gives
 * 1000 to 2001.
 */
#include "trend/HistoryItem.h"

#include <qwt_scale_map.h>

#include <cmath>

HistoryItem::Range HistoryItem::visibleRange(const QwtScaleMap &timeMap)
{
    return { qint64(std::floor(std::min(timeMap.s1(), timeMap.s2()))),
             qint64(std::ceil(std::max(timeMap.s1(), timeMap.s2()))) };
}
