/*
 * Saves a window's geometry and dock state to an INI file and reads them back under the same two
 * keys.
 */
#include "app/WindowMemory.h"

#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>

namespace WindowMemory {

namespace {

const QString geometryKey = QStringLiteral("Window/Geometry");
const QString stateKey = QStringLiteral("Window/State");

} // namespace

QString fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/window.ini");
}

void restore(QMainWindow &window)
{
    const QSettings memory(fileName(), QSettings::IniFormat);
    // Without a stored value the array is empty, and Qt then leaves the window as it is.
    window.restoreGeometry(memory.value(geometryKey).toByteArray());
    // Docks are matched by object name, so they must exist by now.
    window.restoreState(memory.value(stateKey).toByteArray());
}

void remember(const QMainWindow &window)
{
    QSettings memory(fileName(), QSettings::IniFormat);
    memory.setValue(geometryKey, window.saveGeometry());
    memory.setValue(stateKey, window.saveState());
}

void forget()
{
    QFile::remove(fileName());
}

} // namespace WindowMemory
