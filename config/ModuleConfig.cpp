/*
 * Gathers the settings of one module into a plain struct, converting each value as it is read.
 * Most keys come from the module's own section, while the monitor cycle and the reset-reading flag
 * come from the general settings and are the same for all modules. Nothing is reported here: a
 * missing key takes the fallback given beside it or the one its conversion supplies.
 */
#include "config/ModuleConfig.h"

#include "config/ConfigKeys.h"

#include <QSettings>

QStringList readModuleNames(const QSettings &settings)
{
    return Convert::toList(settings.value(ConfigKeys::moduleNames));
}

ModuleConfig readModuleConfig(const QSettings &settings, const QString &module, int moduleIndex)
{
    // The suffix brings its own slash: module "A" and "/type" make the key "A/type".
    const auto value = [&](const QString &suffix, const QVariant &fallback = QVariant()) {
        return settings.value(module + suffix, fallback);
    };
    ModuleConfig config;
    config.name = module;
    config.type = Convert::toText(value(ConfigKeys::moduleType, QString()));
    config.id = Convert::toWireText(value(ConfigKeys::moduleId, QString()));
    config.driver = Convert::toWireText(value(ConfigKeys::moduleDriver, QString()));
    config.ch = Convert::toWireText(value(ConfigKeys::moduleChannel, QString()));
    config.isParent = Convert::toFlag(value(ConfigKeys::moduleParent, 0));
    config.fullScale
        = Convert::toReal(value(ConfigKeys::moduleFullScale, ConfigDefaults::fullScale));
    config.monitorCycle = Convert::toInteger(
        settings.value(ConfigKeys::monitorCycle, ConfigDefaults::monitorCycle));
    config.skipResetReading = Convert::toFlag(
        settings.value(ConfigKeys::skipResetReading, ConfigDefaults::skipResetReading));
    config.cell
        = Convert::toPosition(Convert::toList(value(ConfigKeys::modulePosition)), moduleIndex);
    // One list feeds both the style sheet and the colour, so the two describe the same setting.
    const QStringList colour = Convert::toList(value(ConfigKeys::moduleColor));
    config.styleSheet = Convert::toPanelStyleSheet(colour);
    config.background = Convert::toPanelColor(colour);
    config.unit = Convert::toText(value(ConfigKeys::moduleUnit, ConfigDefaults::moduleUnit));
    return config;
}
