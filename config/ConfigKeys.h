#pragma once

#include <QString>

// Every key name of the configuration file, spelled exactly as it stands in the file.
// Module and level keys are suffixes: the module's or the level's name comes first.
namespace ConfigKeys {

inline const QString kovraIp = QStringLiteral("Kovra IP");
inline const QString kovraPort = QStringLiteral("Kovra Port");
inline const QString nameOnKovra = QStringLiteral("Name on Kovra");
inline const QString keyFile = QStringLiteral("Key File");
inline const QString moduleNames = QStringLiteral("ModuleNames");
inline const QString monitorCycle = QStringLiteral("MonitorCycle");
inline const QString levelNames = QStringLiteral("Levels/LevelNames");

// Beyond the file's original keys, each [General] and off (or at its old behaviour) by default.
inline const QString staleAfter = QStringLiteral("Stale After");
inline const QString reconnectInterval = QStringLiteral("Reconnect Interval");
inline const QString valueTimeout = QStringLiteral("Value Timeout");
inline const QString valueLog = QStringLiteral("Value Log");
inline const QString skipResetReading = QStringLiteral("Skip Reset Reading");
// How many hours each channel's history (the trend window) reaches back.
inline const QString history = QStringLiteral("History");
// A CSV file that every alarm journal row is appended to as well.
inline const QString journalFile = QStringLiteral("Journal File");
// Metrics for Prometheus: the port (0: none) and the address it is served on.
inline const QString metricsPort = QStringLiteral("Metrics Port");
inline const QString metricsAddress = QStringLiteral("Metrics Address");
// Alarm management: the longest shelving in hours, and how many alarms entering within how
// many minutes are a flood.
inline const QString maxShelve = QStringLiteral("Max Shelve");
inline const QString floodAlarms = QStringLiteral("Flood Alarms");
inline const QString floodMinutes = QStringLiteral("Flood Minutes");

inline const QString moduleType = QStringLiteral("/type");
inline const QString moduleId = QStringLiteral("/id");
inline const QString moduleDriver = QStringLiteral("/driver");
inline const QString moduleChannel = QStringLiteral("/ch");
inline const QString moduleParent = QStringLiteral("/parent");
inline const QString moduleFullScale = QStringLiteral("/full_scale");
inline const QString modulePosition = QStringLiteral("/Position in Window");
inline const QString moduleColor = QStringLiteral("/Color");
// The channel's raw unit: the trend window then shows a second value axis in it.
inline const QString moduleUnit = QStringLiteral("/Unit");

inline const QString levelNumber = QStringLiteral("/Level");
inline const QString levelRange = QStringLiteral("/Range");
inline const QString levelBrink = QStringLiteral("/Brink");
inline const QString levelColor = QStringLiteral("/Color");
inline const QString levelCycle = QStringLiteral("/Cycle");
inline const QString levelEventWCycle = QStringLiteral("/EventWCycle");
inline const QString levelEventOnActivated = QStringLiteral("/EventOnActivated");
inline const QString levelColor2 = QStringLiteral("/Color2");
// Beyond the original level keys, off by default: a WAV file that plays while the level's
// alarm stands unacknowledged.
inline const QString levelSound = QStringLiteral("/Sound");
// The alarm's priority, 1 (urgent) to 4 (low); a level with one is an alarm.
inline const QString levelPriority = QStringLiteral("/Priority");
// The alarm filters: milliseconds in the level before its alarm enters, milliseconds out of
// it and display units beyond its range before the alarm returns.
inline const QString levelOnDelay = QStringLiteral("/On Delay");
inline const QString levelOffDelay = QStringLiteral("/Off Delay");
inline const QString levelDeadband = QStringLiteral("/Deadband");

} // namespace ConfigKeys

// What a key gives when the file does not have it.
namespace ConfigDefaults {

// A private address of the plant network; a configuration always names its server.
inline const QString kovraIp = QStringLiteral("192.168.70.10");
inline const QString kovraPort = QStringLiteral("6057");
inline const QString nameOnKovra = QStringLiteral("Pelun");
inline const QString keyFile = QStringLiteral("Pelun");
constexpr int monitorCycle = 1000;
constexpr double fullScale = 1000000.0;
constexpr double rangeHigh = 100.0;
constexpr double rangeLow = -100.0;

// "Stale After" when missing: three measuring cycles and a second.
constexpr int staleAfter(int monitorCycleMs)
{
    return 3 * monitorCycleMs + 1000;
}
constexpr int reconnectInterval = 0; // never
constexpr int valueTimeout = 0; // never
inline const QString valueLog; // no log
constexpr int skipResetReading = 0; // every value is taken
constexpr int historyHours = 12;
inline const QString moduleUnit; // no axis in raw units
inline const QString journalFile; // no journal file
constexpr int metricsPort = 0; // no metrics, nothing listens
inline const QString metricsAddress = QStringLiteral("127.0.0.1"); // this machine only
constexpr int maxShelveHours = 8;
constexpr int floodAlarms = 10;
constexpr int floodMinutes = 10;
constexpr int levelPriority = 0; // none: an alarm only by its blink, then of priority 3
constexpr int levelOnDelay = 0;
constexpr int levelOffDelay = 0;
constexpr double levelDeadband = 0.0;

} // namespace ConfigDefaults
