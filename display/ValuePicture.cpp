/*
 * Compares two pictures and gathers the rectangles that differ, with their union. Glyphs are
 * compared pair by pair into a single rectangle. If the segments differ at all, the trace is
 * bounded strip by strip over its old and new segments together, since the pixels the old ones
 * leave change as well.
 */
#include "display/ValuePicture.h"

#include <algorithm>
#include <climits>

namespace {

// The strips across the width are at least this wide: more strips fit the trace closer, and
// each adds a rectangle to paint.
constexpr int narrowestStrip = 48;

QRect changedGlyphs(const ReadoutPainter::Glyphs &before, const ReadoutPainter::Glyphs &after)
{
    QRect changed;
    // With different counts an index no longer pairs the same glyph, so the glyphs of both
    // pictures count as changed.
    const bool sameCount = before.size() == after.size();
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (sameCount && before[i].samePixels(after[i]))
            continue;
        if (i < before.size())
            changed |= before[i].covers();
        if (i < after.size())
            changed |= after[i].covers();
    }
    return changed;
}

// The rows and columns that segments cross within one strip of columns.
struct Strip
{
    int left = 0;
    int right = 0; // included
    int top = INT_MAX;
    int bottom = INT_MIN;
    int first = INT_MAX; // the columns crossed
    int last = INT_MIN;

    // The segment must overlap the strip. Its columns are cut to the strip but its rows are not,
    // so a steep one may give a taller rectangle than needed, never a shorter one.
    void take(int x1, int x2, int y1, int y2)
    {
        first = std::min(first, std::max(x1, left));
        last = std::max(last, std::min(x2, right));
        top = std::min(top, y1);
        bottom = std::max(bottom, y2);
    }
    QRect crossed() const
    {
        // An uncrossed strip still has first above last and gives a null rectangle, which
        // changedParts drops.
        return first <= last ? QRect(QPoint(first, top), QPoint(last, bottom)) : QRect();
    }
};

} // namespace

ChangedParts changedParts(const ValuePicture &before, const ValuePicture &after)
{
    ChangedParts parts;
    const auto add = [&parts](const QRect &rect) {
        if (rect.isEmpty())
            return;
        parts.rects.append(rect);
        parts.bounds |= rect;
    };
    add(changedGlyphs(before.glyphs, after.glyphs));
    if (before.lines.size() == after.lines.size()
        && std::equal(before.lines.begin(), before.lines.end(), after.lines.begin()))
        return parts;
    const int width = after.size.width();
    // A width of 150 gives three strips, 0 to 49, 50 to 99 and 100 to 149; below 48 the quotient 0
    // is raised to one.
    const int count = std::clamp(width / narrowestStrip, 1, ChangedParts::mostStrips);
    Strip strips[ChangedParts::mostStrips];
    for (int s = 0; s < count; ++s) {
        strips[s].left = s * width / count;
        strips[s].right = (s + 1) * width / count - 1;
    }
    for (const TracePoints::Lines *lines : { &before.lines, &after.lines }) {
        for (const QLine &line : *lines) {
            const int x1 = std::min(line.x1(), line.x2());
            const int x2 = std::max(line.x1(), line.x2());
            const int y1 = std::min(line.y1(), line.y2());
            const int y2 = std::max(line.y1(), line.y2());
            for (int s = 0; s < count && strips[s].left <= x2; ++s) {
                if (strips[s].right >= x1)
                    strips[s].take(x1, x2, y1, y2);
            }
        }
    }
    for (int s = 0; s < count; ++s)
        add(strips[s].crossed());
    return parts;
}
