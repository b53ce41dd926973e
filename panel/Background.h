#pragma once

#include <QColor>
#include <QPalette>

// A plain background colour as a palette instead of a style sheet. The palette is what a
// "background-color" style sheet rule gives the widgets under it (the window colour and the
// shades that styles draw frame edges with), without parsing and matching a sheet for every
// widget at start-up.
QPalette backgroundPalette(QPalette palette, const QColor &colour);
