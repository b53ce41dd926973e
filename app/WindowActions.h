#pragma once

class QAction;
class QMainWindow;

// The window's keys: Ctrl+Q quits through the form's actionQuit, Ctrl+S saves the window
// image. Actions work only when they belong to a widget of the window, so both are added
// to it.
void installWindowActions(QMainWindow *window, QAction *quit);
