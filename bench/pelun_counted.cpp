// Runs the monitor as `pelun -c <config>` does and counts the values its displays showed:
// each paint of a display shows that display's newest value, so that the values taken between
// two of its frames count once. Every 100 ms it writes the count so far into <count file>, as
// a decimal number and a line end, replacing the file whole.
//   pelun-counted <config> <count file>

#include "app/Body.h"
#include "display/aICDisp.h"
#include "session/Session.h"

#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int writeEveryMs = 100;

class ShownValues : public QObject
{
public:
    quint64 count() const { return paints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<aICDisp *>(watched))
            ++paints;
        return false;
    }

private:
    quint64 paints = 0;
};

void write(const QString &path, quint64 count)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(count) + '\n');
    file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: pelun-counted <config> <count file>\n", stderr);
        return 2;
    }
    Session session(arguments.at(1));
    QString problem;
    if (!session.setUp(&problem)) {
        std::fprintf(stderr, "pelun-counted: %s\n", qPrintable(problem));
        return 1;
    }
    Body window(session);
    ShownValues shown;
    app.installEventFilter(&shown);
    QTimer writing;
    QObject::connect(&writing, &QTimer::timeout, &app,
                     [&] { write(arguments.at(2), shown.count()); });
    writing.start(writeEveryMs);
    session.connectToServer();
    window.show();
    return QApplication::exec();
}
