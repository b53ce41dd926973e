/*
 * Ties each configuration key to the section it is read in and the kind of its value. The rows are
 * spelled with the ConfigKeys constants, which can carry a group or a leading slash; on first use
 * they are cut to bare names, and lookups then search the finished table from top to bottom. Scope
 * and name are compared together, so the same name may stand in two scopes without confusion.
 */
#include "config/KnownKeys.h"

#include "config/ConfigKeys.h"

namespace KnownKeys {

// Without a slash lastIndexOf gives -1, so mid(0) keeps the whole key. In "Levels/LevelNames" the
// slash is at 6, so the name starts at 7.
QString nameInSection(const QString &configKey)
{
    return configKey.mid(configKey.lastIndexOf(QLatin1Char('/')) + 1);
}

const QVector<Key> &all()
{
    using namespace ConfigKeys;
    // Built on the first call and kept until the program ends; C++ runs this initialisation once
    // even if threads arrive together. The table never changes afterwards, which is what keeps the
    // pointers from find valid.
    static const QVector<Key> keys = [] {
        const QVector<Key> spelled {
            { Scope::General, kovraIp, Kind::Text },
            { Scope::General, kovraPort, Kind::Port },
            { Scope::General, nameOnKovra, Kind::WireText },
            { Scope::General, keyFile, Kind::Text },
            { Scope::General, moduleNames, Kind::List },
            { Scope::General, monitorCycle, Kind::Integer },
            { Scope::General, staleAfter, Kind::Integer },
            { Scope::General, reconnectInterval, Kind::Integer },
            { Scope::General, valueTimeout, Kind::Integer },
            { Scope::General, valueLog, Kind::Text },
            { Scope::General, skipResetReading, Kind::Flag },
            { Scope::General, history, Kind::Integer },
            { Scope::General, journalFile, Kind::Text },
            // Metrics for Prometheus; ConfigCheck tells an address that is not an IP address.
            { Scope::General, metricsPort, Kind::Port },
            { Scope::General, metricsAddress, Kind::Text },
            { Scope::General, maxShelve, Kind::Count },
            { Scope::General, floodAlarms, Kind::Count },
            { Scope::General, floodMinutes, Kind::Count },
            { Scope::Levels, levelNames, Kind::List },
            { Scope::Module, moduleType, Kind::Text },
            { Scope::Module, moduleId, Kind::WireText },
            { Scope::Module, moduleDriver, Kind::WireText },
            { Scope::Module, moduleChannel, Kind::WireText },
            { Scope::Module, moduleParent, Kind::Flag },
            { Scope::Module, moduleFullScale, Kind::Real },
            { Scope::Module, modulePosition, Kind::Position },
            { Scope::Module, moduleColor, Kind::PanelColor },
            { Scope::Module, moduleUnit, Kind::Text },
            { Scope::Level, levelNumber, Kind::Integer },
            { Scope::Level, levelRange, Kind::Range },
            { Scope::Level, levelBrink, Kind::Flag },
            { Scope::Level, levelColor, Kind::LevelColor },
            { Scope::Level, levelCycle, Kind::Integer },
            { Scope::Level, levelEventWCycle, Kind::Flag },
            { Scope::Level, levelEventOnActivated, Kind::Flag },
            { Scope::Level, levelColor2, Kind::LevelColor },
            { Scope::Level, levelSound, Kind::SoundFile },
            { Scope::Level, levelPriority, Kind::Priority },
            { Scope::Level, levelOnDelay, Kind::Delay },
            { Scope::Level, levelOffDelay, Kind::Delay },
            { Scope::Level, levelDeadband, Kind::Deadband },
        };
        QVector<Key> inSection;
        for (const Key &key : spelled)
            inSection.append({ key.scope, nameInSection(key.name), key.kind });
        return inSection;
    }();
    return keys;
}

// Expects the bare name: "Levels/LevelNames" matches nothing, "LevelNames" in Scope::Levels does.
const Key *find(Scope scope, const QString &name)
{
    // The loop variable must stay a reference, since its address is returned; a copy would leave
    // the caller with a dangling pointer.
    for (const Key &key : all()) {
        if (key.scope == scope && key.name == name)
            return &key;
    }
    return nullptr;
}

} // namespace KnownKeys
