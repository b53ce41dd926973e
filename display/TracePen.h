#pragma once

#include <QColor>
#include <QPen>

// The two pens that draw a trace of one-pixel segments in `colour` with the same pixels:
// the plain pen fills each span with the colour; the texture pen (the colour as a repeated
// one-pixel image) blends it as a texture. Which is faster depends on the machine: where
// Qt's AVX2 span fill leaves the processor slow to return to SSE code (virtual machines,
// mostly), the many short spans of a trace are several times slower with the plain pen,
// while elsewhere the texture costs a little more.
QPen plainTracePen(const QColor &colour);
QPen textureTracePen(const QColor &colour);

// Whether the texture pen is the faster one on this machine: found on the first call by
// drawing a sample trace a few times with each (a few milliseconds, once per run).
bool texturePenIsFaster();
