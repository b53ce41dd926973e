// Starts the monitor as `pelun -c <config>` does and reports when its window has been painted
// for the first time: the milliseconds from <since> (a CLOCK_MONOTONIC reading in nanoseconds
// that the caller took just before starting this process) on standard output. With a third
// argument it also saves the window's picture there. With --bare it builds the same panels
// bare instead (BareWindow), the floor of the start-up. Gives up after 30 s (status 1).
//   pelun-shown [--bare] <config> <since> [picture.png]

#include "app/Body.h"
#include "bench/BareWindow.h"
#include "session/Session.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int giveUpMs = 30000;

// The window's paint event comes first, its children's follow in the same pass: a zero timer
// started from it fires once that whole pass is done.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget &window)
        : window(window)
    {
        window.installEventFilter(this);
    }

    std::function<void()> done;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window && event->type() == QEvent::Paint) {
            window.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { done(); });
        }
        return false;
    }

private:
    QWidget &window;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool bare = arguments.removeAll(QStringLiteral("--bare")) > 0;
    if (arguments.size() < 3) {
        std::fputs("usage: pelun-shown [--bare] <config> <since> [picture.png]\n", stderr);
        return 2;
    }
    const std::chrono::nanoseconds since(arguments.at(2).toLongLong());

    // As the program starts: the session, then its window, then the first connection attempt.
    Session session(arguments.at(1));
    std::unique_ptr<QMainWindow> shown;
    QString problem;
    if (bare) {
        shown = std::make_unique<BareWindow>(arguments.at(1));
    } else if (session.setUp(&problem)) {
        shown = std::make_unique<Body>(session);
        session.connectToServer();
    } else {
        std::fprintf(stderr, "pelun-shown: %s\n", qPrintable(problem));
        return 1;
    }
    QMainWindow &window = *shown;
    FirstPaint firstPaint(window);
    firstPaint.done = [&] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%.3f\n", std::chrono::duration<double, std::milli>(now - since).count());
        if (arguments.size() > 3)
            window.grab().save(arguments.at(3));
        app.quit();
    };
    QTimer::singleShot(giveUpMs, &app, [] { QCoreApplication::exit(1); });
    window.show();
    return app.exec();
}
