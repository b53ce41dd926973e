#pragma once

#include <QColor>
#include <QPen>

// The pen that draws a trace of one-pixel segments in `colour` through Qt: the colour as a
// repeated one-pixel image, which Qt blends as a texture. It puts the same pixels where the
// plain pen of the colour would. Where Qt's AVX2 span fill leaves the processor slow to
// return to SSE code (virtual machines, mostly), the many short spans of a trace are several
// times faster this way than with the plain pen; where they are not, the texture costs
// somewhat more (bench_paint, TraceLines), on a path that only painters the display cannot
// write into directly take.
QPen textureTracePen(const QColor &colour);
