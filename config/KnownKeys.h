#pragma once

#include <QString>
#include <QVector>

// Every key the program reads, with the section it is read in and the kind of its value.
// A new key is one more row of the table in KnownKeys.cpp.
namespace KnownKeys {

enum class Scope {
    General, // the section General
    Levels, // the section Levels (the list of level names)
    Module, // the section named after a module
    Level, // the section named after an alert level
};

enum class Kind {
    Text,
    WireText, // sent on the wire: Latin-1, no control characters
    Port,
    Integer,
    Real,
    Flag,
    List,
    Position,
    PanelColor,
    LevelColor,
    Range,
    SoundFile, // a file to play: it must be readable when named
    Priority, // 1 to 4
    Delay, // milliseconds, not negative
    Deadband, // display units, not negative
    Count, // a whole number above 0
};

struct Key
{
    Scope scope;
    QString name; // as it stands in its section, without a group
    Kind kind;
};

const QVector<Key> &all();

// The key of that name in that scope, or null.
const Key *find(Scope scope, const QString &name);

// The key name within its section: "Levels/LevelNames" is LevelNames of [Levels], "/type" is
// type of a module's section.
QString nameInSection(const QString &configKey);

} // namespace KnownKeys
