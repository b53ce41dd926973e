#pragma once

#include <QByteArray>
#include <QImage>

class QWidget;

// Helpers for comparing a widget's picture with a plain drawing of it.

// Makes Qt start its fonts over (and with them the display's kept masks and text sizes), so
// that the next drawing of every glyph is a first one again: Qt's first drawing of a glyph
// at a size differs at its edges from the later ones. False when no font file was found.
bool forgetDrawnGlyphs();

// An image of the widget's size times scale, at the widget's resolution: fonts take their
// pixel size from it, and a test application gives images another one than the screen has.
QImage imageFor(const QWidget &widget, int scale = 1);

struct Difference
{
    int pixels = 0;
    int largest = 0; // the largest difference of one colour channel, 0 to 255

    QByteArray describe() const;
};

Difference compare(const QImage &a, const QImage &b);
