#pragma once

#include "config/Conversions.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QSettings;

// Everything the configuration says about one module (one counter channel), read in the
// order of the file's documentation: type, id, driver, ch, parent, full scale, the general
// monitor cycle, position and colour; then the keys added since, such as the unit.
struct ModuleConfig
{
    QString name;
    QString type;
    QString id;
    QString driver;
    QString ch;
    bool isParent = false;
    double fullScale = 0.0;
    int monitorCycle = 0;
    // The general "Skip Reset Reading": the first value after the set-up is not taken.
    bool skipResetReading = false;
    Convert::GridCell cell { 0, 0 };
    QString styleSheet; // empty: the panel shows the window's background
    // The same colour when all three items lie in 0..255, else invalid (no colour of its
    // own, or one that only the style sheet knows what to make of).
    QColor background;
    QString unit; // empty: the channel's values have no unit of their own on screen

    QString chAddress() const { return driver + QLatin1Char('.') + ch; }
};

QStringList readModuleNames(const QSettings &settings);

// moduleIndex is the module's place in "ModuleNames", which is its default grid row.
ModuleConfig readModuleConfig(const QSettings &settings, const QString &module, int moduleIndex);
