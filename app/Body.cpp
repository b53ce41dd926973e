#include "Body.h"

#include "AlertLevel.h"
#include "ConnectionConfig.h"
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
}

Body::~Body() = default;

void Body::initKovra()
{
    const ConnectionConfig connection = readConnectionConfig(*settings);
    nodeName = connection.nodeName;
}

void Body::initAlertLevels()
{
    alertLevels = std::make_unique<AlertLevelTable>(readAlertLevelTable(*settings));
}

void Body::initPanels()
{
    moduleNames = readModuleNames(*settings);
}
