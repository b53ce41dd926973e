// Poses the demo window with its alarms in three states and the alarm journal open, and saves
// the window: Ramp's alarm latched (its value has left the level), Sine's acknowledged while
// its value stays in the level, Walk without an alarm. The values come from a loopback peer
// that plays the server, so the picture is the same at every run.
// Usage: pose-alarms <alarms.png>

#include "MonitorRig.h"
#include "alarm/AlarmJournalDock.h"
#include "app/Body.h"
#include "panel/aIC.h"
#include "session/Session.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <cmath>

namespace {

// The demo configuration without its connection, which the rig gives.
QByteArray demoModulesAndLevels()
{
    QFile file(QStringLiteral(PELUN_EXAMPLES "/Pelun.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray kept;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Kovra ") || line.startsWith("Name on Kovra")
            || line.startsWith("Key File") || line.startsWith("[General]"))
            continue;
        kept += line + '\n';
    }
    return kept;
}

QByteArray value(const char *channel, double displayValue)
{
    return QByteArray(channel) + ">Pelun @GetValue " + QByteArray::number(displayValue * 100.0)
        + "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        err << "usage: pose-alarms <alarms.png>\n";
        return 2;
    }
    MonitorRig rig(demoModulesAndLevels());
    bool ok = false;
    rig.connect(&ok);
    if (!ok) {
        err << "pose-alarms: the monitor did not log in\n";
        return 1;
    }
    QByteArray lines;
    for (int i = 0; i < 160; ++i) {
        const double ramp = i >= 120 && i < 128 ? 9.1 + 0.05 * (i - 120) : 3.0 + 0.012 * i;
        lines += value("Counter1.Ch1", ramp);
        lines += value("Counter1.Ch2", 7.2 + 1.9 * std::sin(i * 0.06));
        lines += value("Counter2.Ch1", 3.5 + 0.6 * std::sin(i * 0.21) + 0.2 * std::sin(i * 1.3));
    }
    rig.exchange(lines, &ok);
    for (aIC *panel : rig.window().panels()) {
        if (panel->moduleName() == QLatin1String("Sine"))
            panel->acknowledge();
    }

    Body &window = rig.window();
    window.findChild<AlarmJournalDock *>()->show();
    window.resize(900, 560);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        err << "pose-alarms: the window was not shown\n";
        return 1;
    }
    QTest::qWait(300);
    if (!window.grab().save(arguments.at(1), "PNG")) {
        err << "pose-alarms: cannot write " << arguments.at(1) << "\n";
        return 1;
    }
    return 0;
}
