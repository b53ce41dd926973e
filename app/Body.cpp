#include "Body.h"

#include "AlertLevel.h"
#include "ConnectionConfig.h"
#include "Kovra.h"
#include "ModuleConfig.h"

#include <QSettings>

Body::Body(const QString &configFile)
    : QMainWindow(nullptr)
{
    setupUi(this);

    settings = std::make_unique<QSettings>(configFile, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");

    initKovra();
    initAlertLevels();
    initPanels();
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

void Body::initPanels()
{
    moduleNames = readModuleNames(*settings);
}
