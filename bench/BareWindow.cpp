/*
 * Builds a window with a grid of plain panels from a configuration file. The level table is read
 * first, because the channel state of each panel gets a pointer to this one table, which the
 * window owns.
 */
#include "bench/BareWindow.h"

#include "channel/ChannelState.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "display/aICDisp.h"

#include <QGridLayout>
#include <QLabel>
#include <QSettings>

BareWindow::BareWindow(const QString &configFile)
{
    resize(496, 184);
    QSettings settings(configFile, QSettings::IniFormat);
    // The codec has to be set before the first value is read.
    settings.setIniCodec("UTF-8");
    levels = std::make_unique<AlertLevelTable>(readAlertLevelTable(settings));

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setSpacing(3);
    const QStringList names = readModuleNames(settings);
    for (int index = 0; index < names.size(); ++index) {
        const ModuleConfig module = readModuleConfig(settings, names.at(index), index);
        // Made without a parent; adding it to the grid below hands it to `central`.
        auto *panel = new QWidget;
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(module.name));
        auto *channel = new ChannelState(panel);
        channel->setFullScale(module.fullScale);
        channel->setLevelTable(levels.get());
        auto *display = new aICDisp;
        display->setChannel(channel);
        layout->addWidget(display);
        grid->addWidget(panel, module.cell.row, module.cell.column);
    }
    setCentralWidget(central);
}

// The displays point to the level table: they go first.
BareWindow::~BareWindow()
{
    // Members are destroyed before the base class deletes its child widgets, so the table would
    // otherwise go first.
    delete takeCentralWidget();
}
