#include "Body.h"

#include "AlertLevel.h"
#include "Background.h"
#include "ConnectionConfig.h"
#include "ConnectionSupervisor.h"
#include "ConnectionWatch.h"
#include "Kovra.h"
#include "ModuleConfig.h"
#include "SupervisionConfig.h"
#include "ValueLog.h"
#include "ValueWatch.h"
#include "WindowActions.h"
#include "WindowFit.h"
#include "aIC.h"

#include <QSettings>

namespace {

// Every panel without a colour of its own shows it as well.
const QColor windowBackground(180, 140, 120);

} // namespace

Body::Body(const QString &configFile)
    : QMainWindow(nullptr)
{
    setupUi(this);
    installWindowActions(this, actionQuit);
    // The window's brown as a palette, not as the form's style sheet: a sheet on the window is
    // matched against every widget of every panel, which made start-up with many panels slow.
    setPalette(backgroundPalette(palette(), windowBackground));

    settings = std::make_unique<QSettings>(configFile, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");

    initKovra();
    initAlertLevels();
    initPanels();
    ValueLog::start(*settings, panels, this);
    // The status line takes its text here, so that the fit leaves room for it.
    initSupervision();
    fitWindowToDisplays(*this);
    kovra->ConnectToKovra();
}

Body::~Body()
{
    // The panels live in the central widget; they go while the client they point to is alive.
    delete centralwidget;
    centralwidget = nullptr;
}

void Body::initKovra()
{
    const ConnectionConfig connection = readConnectionConfig(*settings);
    nodeName = connection.nodeName;
    kovra = std::make_unique<Kovra>();
    kovra->SetUp(connection.ip, connection.port, connection.nodeName, connection.keyFile);
}

void Body::initAlertLevels()
{
    alertLevels = std::make_unique<AlertLevelTable>(readAlertLevelTable(*settings));
}

// Each panel is wired to the client before anything else: the client connects only after
// all panels exist, so every panel sees the first ConnectionIsReady.
void Body::initPanels()
{
    moduleNames = readModuleNames(*settings);
    for (int index = 0; index < moduleNames.size(); ++index) {
        auto *panel = new aIC;
        panel->setKovra(kovra.get());
        const ModuleConfig module = readModuleConfig(*settings, moduleNames.at(index), index);
        panel->configure(module);
        Base->addWidget(panel, module.cell.row, module.cell.column);
        if (module.background.isValid())
            panel->setBackground(module.background);
        else if (!module.styleSheet.isEmpty())
            panel->setStyleSheet(module.styleSheet);
        panel->setLevelTable(alertLevels.get());
        panels.append(panel);
    }
}

// Watching starts before the first attempt, so that its state is shown from the start. The
// supervisor sees each change before the watch, which then knows whether a retry is coming.
void Body::initSupervision()
{
    const SupervisionConfig config = readSupervisionConfig(*settings);
    const ConnectionSupervisor *supervisor = config.reconnectIntervalMs > 0
        ? new ConnectionSupervisor(kovra.get(), config.reconnectIntervalMs, this)
        : nullptr;
    auto *watch = new ConnectionWatch(kovra.get(), nodeName, supervisor, this);
    auto *values = new ValueWatch(panels, config, this);
    const auto tell = [this, watch, values] {
        setWindowTitle(watch->title());
        connectionStatus->setText(watch->statusText());
        values->setConnection(watch->loggedIn(), watch->word());
    };
    connect(watch, &ConnectionWatch::changed, this, tell);
    tell();
}
