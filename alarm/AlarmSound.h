#pragma once

#include "clock/Clock.h"
#include "clock/ClockTimer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QAction;
class QSoundEffect;
struct AlertLevelTable;

// The alarm sounds. Each level with a "Sound" has one QSoundEffect (its object name is the
// level's name), loaded at start. While an unacknowledged alarm of a level stands, that
// level's sound plays over and over; it stops when none stands any more. Silencing stops every
// sound until the next new unacknowledged alarm. A sound file that cannot be opened or
// played, or a sound system that takes no sound at all, gives one warning; alarms are then
// silent, and nothing else changes.
class AlarmSound : public QObject
{
    Q_OBJECT

public:
    // How long the sound system may take to load the sounds before it counts as absent.
    static constexpr int loadWaitMs = 3000;

    explicit AlarmSound(const AlertLevelTable &levels, Clock *clock = Clock::system(),
                        QObject *parent = nullptr);

    // The names of the levels in which an unacknowledged alarm stands now, on any channel.
    void setActiveLevels(const QSet<QString> &levelNames);
    // Stops every sound until alarmRaised().
    void silence();
    // A new unacknowledged alarm was raised: a silence ends, and the standing levels sound.
    void alarmRaised();
    bool isSilenced() const { return silenced; }

    // "Silence" (Ctrl+M): silence(). For the window to add to its menu or to itself.
    QAction *silenceAction() const { return silenceNow; }

private:
    void load(const QString &levelName, const QString &path);
    void checkLoaded();
    void play();

    QHash<QString, QSoundEffect *> sounds; // by level name
    QSet<QString> active;
    bool silenced = false;
    QAction *silenceNow;
    ClockTimer loadCheck;
};
