#include "panel/Background.h"

QPalette backgroundPalette(QPalette palette, const QColor &colour)
{
    // The roles that a style sheet's background colour takes over: styles fill frames and
    // panels from the window, button and base roles, and shade frame edges from the colour.
    for (const QPalette::ColorRole role : { QPalette::Window, QPalette::Button, QPalette::Base })
        palette.setColor(role, colour);
    palette.setColor(QPalette::Light, colour.lighter(115));
    palette.setColor(QPalette::Midlight, colour.lighter(107));
    palette.setColor(QPalette::Dark, colour.darker(150));
    palette.setColor(QPalette::Shadow, colour.darker(300));
    return palette;
}
