#include "Body.h"

#include "Background.h"
#include "ConnectionWatch.h"
#include "FrameClock.h"
#include "Session.h"
#include "WindowActions.h"
#include "WindowFit.h"
#include "aIC.h"

namespace {

// Every panel without a colour of its own shows it as well.
const QColor windowBackground(180, 140, 120);

} // namespace

Body::Body(Session &session)
    : QMainWindow(nullptr)
    , session(session)
    , clock(new FrameClock(this))
{
    setupUi(this);
    installWindowActions(this, actionQuit);
    // The window's brown as a palette, not as the form's style sheet: a sheet on the window is
    // matched against every widget of every panel, which made start-up with many panels slow.
    setPalette(backgroundPalette(palette(), windowBackground));
    placePanels();
    // The status line takes its text here, so that the fit leaves room for it.
    showConnection();
    fitWindowToDisplays(*this);
}

Body::~Body()
{
    // The panels are the session's: they leave the window before it goes.
    for (aIC *panel : session.panels())
        panel->setParent(nullptr);
}

void Body::placePanels()
{
    const QVector<aIC *> &panels = session.panels();
    const QVector<ModuleConfig> &modules = session.modules();
    for (int index = 0; index < panels.size(); ++index) {
        aIC *panel = panels.at(index);
        const ModuleConfig &module = modules.at(index);
        Base->addWidget(panel, module.cell.row, module.cell.column);
        if (module.background.isValid())
            panel->setBackground(module.background);
        else if (!module.styleSheet.isEmpty())
            panel->setStyleSheet(module.styleSheet);
        panel->setFrameClock(clock);
    }
}

void Body::showConnection()
{
    const ConnectionWatch *watch = session.connection();
    const auto tell = [this, watch] {
        setWindowTitle(watch->title());
        connectionStatus->setText(watch->statusText());
    };
    connect(watch, &ConnectionWatch::changed, this, tell);
    tell();
}
