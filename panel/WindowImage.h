#pragma once

class QIODevice;
class QWidget;

// The whole window as the operator sees it, as a PNG image.
namespace WindowImage {

// Renders the window (not the screen, so nothing covering it gets in) into `out`.
bool writePng(QWidget *window, QIODevice &out);

// Asks for a file name and saves the image there (panel menu and Ctrl+S).
void save(QWidget *window);

} // namespace WindowImage
