#pragma once

class QMainWindow;
class QString;

// The window's geometry and its docks, kept between runs in a file of their own under the
// user's configuration folder ("window.ini" in QStandardPaths::AppConfigLocation), never in
// the monitor's configuration file, which is only ever read.
namespace WindowMemory {

QString fileName();
// Puts the window where and as it was left, within its screen; a window never left keeps
// its size. Before the window is shown.
void restore(QMainWindow &window);
void remember(const QMainWindow &window);
// The next window opens at its fitted size again (--reset-window).
void forget();

} // namespace WindowMemory
