#pragma once

#include "config/AlertLevel.h"

#include <qwt_scale_draw.h>

// The display scale on the left of a trend with the level bands beside its numbers: for
// each band in view a strip in the band's colour along its values and the level's name at
// the strip's middle, so that a band can be named without matching colours. Where names
// would overlap, the level listed first keeps its name, as its band lies on top.
class BandScaleDraw : public QwtScaleDraw
{
public:
    static constexpr double stripWidth = 5.0;
    static constexpr double spacing = 3.0;

    explicit BandScaleDraw(const AlertLevelTable &levels);

    double extent(const QFont &font) const override;
    void draw(QPainter *painter, const QPalette &palette) const override;

private:
    double bandsWidth(const QFont &font) const;

    QList<AlertLevel> bands;
};
