// Runs the monitor as `pelun -c <config>` does and counts the values its displays showed:
// each paint of a display shows that display's newest value, so that the values taken between
// two of its frames count once. It also times the window's frames, each repaint of the window
// (the displays' paints and the flush to the screen, which hold the event loop), and how long
// each shown value waited from its taking to the end of the frame that showed it. Every 100 ms
// it replaces <figures file> whole with three lines: "shown N", then "frames" and "waits",
// each followed by the counts of a histogram in steps of 100 us up to 100 ms, the last count
// being of everything longer. All three only grow, so that two readings give what came between.
//   pelun-counted <config> <figures file>

#include "app/Body.h"
#include "channel/ChannelState.h"
#include "display/aICDisp.h"
#include "panel/aIC.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QSaveFile>
#include <QTimer>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int writeEveryMs = 100;
constexpr qint64 stepNs = 100'000;

class Histogram
{
public:
    void add(qint64 ns)
    {
        const qint64 bin = ns / stepNs;
        ++counts[std::size_t(bin < qint64(counts.size()) ? bin : qint64(counts.size()) - 1)];
    }
    QByteArray text() const
    {
        QByteArray line;
        for (quint64 count : counts)
            line += ' ' + QByteArray::number(count);
        return line;
    }

private:
    std::array<quint64, 1001> counts {};
};

// The application whose window repaints are timed; the displays' paints and their panels'
// values are followed from the window's panels.
class WatchedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void follow(const Body &window)
    {
        clock.start();
        for (aIC *panel : window.panels()) {
            auto *display = panel->findChild<aICDisp *>();
            if (!display)
                continue;
            const int index = int(takenSince.size());
            takenSince.push_back(-1);
            displays.insert(display, index);
            display->installEventFilter(this);
            connect(panel->channel(), &ChannelState::taken, this, [this, index] {
                if (takenSince[std::size_t(index)] < 0)
                    takenSince[std::size_t(index)] = clock.nsecsElapsed();
            });
        }
    }

    QByteArray figures() const
    {
        return "shown " + QByteArray::number(paints) + "\nframes" + frames.text() + "\nwaits"
            + waits.text() + '\n';
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest || !receiver->isWidgetType()
            || !static_cast<QWidget *>(receiver)->isWindow())
            return QApplication::notify(receiver, event);
        const qint64 start = clock.nsecsElapsed();
        const bool done = QApplication::notify(receiver, event);
        const qint64 end = clock.nsecsElapsed();
        frames.add(end - start);
        for (int index : paintedNow) {
            qint64 &since = takenSince[std::size_t(index)];
            if (since >= 0)
                waits.add(end - since);
            since = -1;
        }
        paintedNow.clear();
        return done;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintedNow.push_back(displays.value(watched));
        }
        return false;
    }

private:
    QElapsedTimer clock;
    QHash<QObject *, int> displays;
    std::vector<qint64> takenSince; // per display: when its oldest unshown value came, or -1
    std::vector<int> paintedNow;
    quint64 paints = 0;
    Histogram frames;
    Histogram waits;
};

void write(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    WatchedApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: pelun-counted <config> <figures file>\n", stderr);
        return 2;
    }
    Session session(arguments.at(1));
    QString problem;
    if (!session.setUp(&problem)) {
        std::fprintf(stderr, "pelun-counted: %s\n", qPrintable(problem));
        return 1;
    }
    Body window(session);
    app.follow(window);
    QTimer writing;
    QObject::connect(&writing, &QTimer::timeout, &app,
                     [&] { write(arguments.at(2), app.figures()); });
    writing.start(writeEveryMs);
    session.connectToServer();
    window.show();
    return QApplication::exec();
}
