/*
 * Keeps one looping effect per level name and decides which of them run. The constructor loads
 * them and starts a one-shot timer that reports those still loading. After that,
 * setActiveLevels(), silence() and alarmRaised() each change the active set or the silenced flag
 * and call play(), which brings the effects in line.
 */
#include "alarm/AlarmSound.h"

#include "config/AlertLevel.h"
#include "journal/AlarmLogging.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

AlarmSound::AlarmSound(const AlertLevelTable &levels, Clock *clock, QObject *parent)
    : QObject(parent)
    , silenceNow(new QAction(tr("Silence"), this))
    , loadCheck(clock)
{
    silenceNow->setObjectName(QStringLiteral("actionSilence"));
    silenceNow->setShortcut(Qt::CTRL | Qt::Key_M);
    connect(silenceNow, &QAction::triggered, this, &AlarmSound::silence);
    for (const AlertLevel &level : levels.levels) {
        // The first entry of a name whose file opens wins. After a failed open load() inserts
        // nothing, so a later entry of the same name still gets its try.
        if (!level.Sound.isEmpty() && !sounds.contains(level.Name))
            load(level.Name, level.Sound);
    }
    loadCheck.setSingleShot(true);
    connect(&loadCheck, &ClockTimer::timeout, this, &AlarmSound::checkLoaded);
    if (!sounds.isEmpty())
        loadCheck.start(loadWaitMs);
}

void AlarmSound::load(const QString &levelName, const QString &path)
{
    // QSoundEffect says nothing of a file it cannot open: it is asked first.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAlarm).noquote()
            << tr("Sound of level %1: cannot open %2 (%3); the level plays no sound")
                   .arg(levelName, QFileInfo(file).absoluteFilePath(), file.errorString());
        return;
    }
    auto *sound = new QSoundEffect(this);
    sound->setObjectName(levelName);
    sound->setLoopCount(QSoundEffect::Infinite);
    // Connected before setSource(), so that an error reported during that call is not missed.
    connect(sound, &QSoundEffect::statusChanged, this, [sound, levelName, path] {
        if (sound->status() == QSoundEffect::Error)
            qCWarning(lcAlarm).noquote()
                << tr("Sound of level %1: %2 cannot be played (not a WAV file that the sound "
                      "system takes); the level plays no sound")
                       .arg(levelName, path);
    });
    sound->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    sounds.insert(levelName, sound);
}

// Without a sound server the sounds never finish loading, and nothing else tells of it.
void AlarmSound::checkLoaded()
{
    QStringList waiting;
    for (auto it = sounds.cbegin(); it != sounds.cend(); ++it) {
        // An effect in Error has had its own warning and is not counted here.
        if (it.value()->status() == QSoundEffect::Loading)
            waiting.append(it.key());
    }
    if (waiting.isEmpty())
        return;
    waiting.sort();
    qCWarning(lcAlarm).noquote()
        << tr("No sound output: the sound system has not taken the sounds of %1 within %2 s; "
              "their alarms make no sound")
               .arg(waiting.join(QStringLiteral(", ")), QString::number(loadWaitMs / 1000));
}

void AlarmSound::setActiveLevels(const QSet<QString> &levelNames)
{
    active = levelNames;
    play();
}

void AlarmSound::silence()
{
    silenced = true;
    play();
}

// May come before or after the setActiveLevels() call for the same alarm: both end in play(), and
// the second one finds the flag and the set up to date.
void AlarmSound::alarmRaised()
{
    silenced = false;
    play();
}

// An effect that already runs is left alone, so it does not start over when another level joins.
// With High and Low active and a sound for High alone, High plays and Low is passed over.
void AlarmSound::play()
{
    for (auto it = sounds.cbegin(); it != sounds.cend(); ++it) {
        QSoundEffect *sound = it.value();
        const bool wanted = !silenced && active.contains(it.key());
        if (wanted && !sound->isPlaying())
            sound->play();
        else if (!wanted && sound->isPlaying())
            sound->stop();
    }
}
