// Poses the panel's tooltip and context menu over the demo window and saves each as it shows
// on the screen (tooltip and menu are windows of their own, so the screen is grabbed, not
// the main window). Runs the simulated server with the demo counters on a free loopback port
// for as long as it takes. Usage: pose-panel-tools <tooltip.png> <menu.png>
// Needs a real X server (scripts/panel-pictures starts one).

#include "IniFile.h"
#include "Monitor.h"
#include "SimProcess.h"
#include "channel/ChannelState.h"
#include "display/aICDisp.h"
#include "panel/PanelStatus.h"
#include "panel/aIC.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QToolTip>

namespace {

// Long enough for the traces to show a few dozen values.
constexpr int measureMs = 25000;
constexpr int settleMs = 600;

QByteArray demoConfig(quint16 port)
{
    QFile file(QStringLiteral(PELUN_EXAMPLES "/Pelun.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray text = file.readAll();
    text.replace("Kovra Port=0", "Kovra Port=" + QByteArray::number(port));
    text.replace("Key File=examples/Pelun", "Key File=" PELUN_EXAMPLES "/Pelun");
    return text;
}

aIC *panelNamed(Body &window, const QString &name)
{
    for (aIC *panel : window.findChildren<aIC *>()) {
        if (panel->status().moduleName == name)
            return panel;
    }
    return nullptr;
}

// The screen around the window and the popup beside it.
bool saveScreen(const QWidget &window, const QWidget *popup, const QString &path)
{
    QRect area = window.frameGeometry();
    if (popup)
        area |= popup->frameGeometry();
    area.adjust(-4, -4, 4, 4);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    return shot.save(path, "PNG");
}

QPoint pointIn(aIC *panel, double fx, double fy)
{
    auto *display = panel->findChild<aICDisp *>();
    return display->mapToGlobal(QPoint(int(display->width() * fx), int(display->height() * fy)));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList files = app.arguments().mid(1);
    if (files.size() != 2) {
        err << "usage: pose-panel-tools <tooltip.png> <menu.png>\n";
        return 2;
    }

    SimProcess sim(QStringLiteral(KOVRA_SIM_BINARY));
    if (!sim.start({ QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--keys"),
                     QStringLiteral(PELUN_EXAMPLES "/Pelun.key"), QStringLiteral("--config"),
                     QStringLiteral(PELUN_EXAMPLES "/kovra-sim.ini") })) {
        err << "pose-panel-tools: kovra-sim did not start\n";
        return 1;
    }
    const IniFile config(demoConfig(sim.port()));
    Monitor monitor(config.path());
    if (!monitor.window) {
        err << "pose-panel-tools: " << monitor.problem << "\n";
        return 1;
    }
    Body &window = *monitor.window;
    window.move(0, 0);
    window.show();
    QTest::qWait(measureMs);

    aIC *ramp = panelNamed(window, QStringLiteral("Ramp"));
    aIC *sine = panelNamed(window, QStringLiteral("Sine"));
    if (!ramp || !sine) {
        err << "pose-panel-tools: the demo configuration lacks its panels\n";
        return 1;
    }

    // Right after a value, so that the readout still shows what the tooltip tells.
    QSignalSpy nextValue(ramp->channel(), &ChannelState::taken);
    nextValue.wait(5000);
    auto *display = ramp->findChild<aICDisp *>();
    const QPoint tipAt = pointIn(ramp, 0.6, 0.6);
    QHelpEvent help(QEvent::ToolTip, display->mapFromGlobal(tipAt), tipAt);
    QApplication::sendEvent(display, &help);
    QTest::qWait(settleMs / 4);
    QWidget *tip = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    }
    const bool tipSaved = tip && saveScreen(window, tip, files.at(0));
    QToolTip::hideText();

    auto *sineDisplay = sine->findChild<aICDisp *>();
    const QPoint menuAt = pointIn(sine, 0.3, 0.4);
    QContextMenuEvent request(QContextMenuEvent::Mouse, sineDisplay->mapFromGlobal(menuAt), menuAt);
    QApplication::sendEvent(sineDisplay, &request);
    QTest::qWait(settleMs);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    const bool menuSaved = menu && saveScreen(window, menu, files.at(1));
    if (menu)
        menu->close();

    if (!tipSaved || !menuSaved) {
        err << "pose-panel-tools: " << (tipSaved ? "menu" : "tooltip") << " not saved\n";
        return 1;
    }
    return 0;
}
