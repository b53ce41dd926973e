#include "PulseServer.h"
#include "alarm/AlarmSound.h"
#include "clock/ManualClock.h"
#include "config/AlertLevel.h"
#include "loopback/BoundedWait.h"

#include <QAction>
#include <QProcess>
#include <QSoundEffect>
#include <QtTest>

namespace {

// Set for the copy of this program that runs without any sound server.
const char *const withoutServer = "PELUN_TEST_NO_SOUND_SERVER";

int alarmWarnings = 0;
QStringList alarmWarningTexts;
QtMessageHandler nextHandler = nullptr;

void countAlarmWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "pelun.alarm") == 0) {
        ++alarmWarnings;
        alarmWarningTexts.append(text);
    }
    nextHandler(type, context, text);
}

AlertLevel levelWith(const QString &name, const QString &sound)
{
    AlertLevel level;
    level.Name = name;
    level.Sound = sound;
    return level;
}

const QString wav = QStringLiteral(PELUN_EXAMPLES "/alarm.wav");

// Loud and Shrill sound (Loud with the file `loud`), Quiet has no sound, Broken names a file
// that is not there.
AlertLevelTable levels(const QString &loud = wav)
{
    AlertLevelTable table;
    table.levels
        = { levelWith(QStringLiteral("Loud"), loud), levelWith(QStringLiteral("Quiet"), {}),
            levelWith(QStringLiteral("Shrill"), wav),
            levelWith(QStringLiteral("Broken"), QStringLiteral("/no such folder/x.wav")) };
    return table;
}

// A WAV file of 50 ms (8000 frames a second, 16-bit mono, a 500 Hz square wave): a sound that
// played only once has stopped well within a wait of 200 ms.
constexpr int shortSoundFrames = 400;
constexpr int loopWaitMs = 200;

bool writeShortSound(const QString &path)
{
    QByteArray samples;
    QDataStream pcm(&samples, QIODevice::WriteOnly);
    pcm.setByteOrder(QDataStream::LittleEndian);
    for (int frame = 0; frame < shortSoundFrames; ++frame)
        pcm << qint16((frame / 8) % 2 == 0 ? 8000 : -8000);
    QByteArray bytes;
    QDataStream wave(&bytes, QIODevice::WriteOnly);
    wave.setByteOrder(QDataStream::LittleEndian);
    wave.writeRawData("RIFF", 4);
    wave << quint32(36 + samples.size());
    wave.writeRawData("WAVEfmt ", 8);
    // PCM, one channel, 8000 frames of 2 bytes a second.
    wave << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
         << quint16(16);
    wave.writeRawData("data", 4);
    wave << quint32(samples.size());
    bytes += samples;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The alarm sounds, played into a silent sound server of the test's own: which play, and when
// they stop. How it goes without any sound server is seen in a second copy of the program.
class AlarmSoundTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void playsWhileTheAlarmStands_data();
    void playsWhileTheAlarmStands();
    void silencedUntilTheNextAlarm();
    void missingFileWarnsOnce();
    void noSoundServerWarnsOnce();

private:
    // The sounds of `sound` loaded into the server, or a skip of the test.
    bool loaded(const AlarmSound &sound);
    static QSoundEffect *effect(const AlarmSound &sound, const QString &level)
    {
        return sound.findChild<QSoundEffect *>(level);
    }
    static bool playing(const AlarmSound &sound, const QString &level)
    {
        QSoundEffect *found = effect(sound, level);
        return found && found->isPlaying();
    }

    bool childRun = false;
    PulseServer server;
    bool serverUp = false;
};

void AlarmSoundTest::initTestCase()
{
    nextHandler = qInstallMessageHandler(countAlarmWarnings);
    childRun = qEnvironmentVariableIsSet(withoutServer);
    if (childRun)
        return;
    serverUp = server.start();
    if (serverUp)
        server.useInThisProcess();
}

void AlarmSoundTest::init()
{
    alarmWarnings = 0;
    alarmWarningTexts.clear();
}

bool AlarmSoundTest::loaded(const AlarmSound &sound)
{
    return waitUntil(
        [&] {
            const QList<QSoundEffect *> all = sound.findChildren<QSoundEffect *>();
            return !all.isEmpty()
                && std::all_of(all.cbegin(), all.cend(), [](const QSoundEffect *each) {
                       return each->status() == QSoundEffect::Ready;
                   });
        },
        5000);
}

void AlarmSoundTest::playsWhileTheAlarmStands_data()
{
    QTest::addColumn<bool>("bySilence");
    QTest::newRow("acknowledged") << false;
    QTest::newRow("silenced") << true;
}

// A standing alarm sounds over and over (Loud's file lasts 50 ms), only in its own level, until
// it is acknowledged (no level stands any more) or silenced.
void AlarmSoundTest::playsWhileTheAlarmStands()
{
    QFETCH(bool, bySilence);
    if (!serverUp)
        QSKIP(qPrintable(QStringLiteral("no sound server to play into: ") + server.failure()));
    QTemporaryDir folder;
    const QString shortSound = folder.filePath(QStringLiteral("short.wav"));
    QVERIFY(writeShortSound(shortSound));
    AlarmSound sound(levels(shortSound));
    QVERIFY(loaded(sound));
    QVERIFY(!effect(sound, QStringLiteral("Quiet")));
    QVERIFY(!playing(sound, QStringLiteral("Loud")));

    sound.setActiveLevels({ QStringLiteral("Loud"), QStringLiteral("Quiet") });
    QVERIFY(playing(sound, QStringLiteral("Loud")));
    QVERIFY(!playing(sound, QStringLiteral("Shrill")));
    // Four times the sound's length: a sound played once has ended by then.
    QSignalSpy playingChanged(effect(sound, QStringLiteral("Loud")), &QSoundEffect::playingChanged);
    QTest::qWait(loopWaitMs);
    QVERIFY2(playing(sound, QStringLiteral("Loud")), "the sound did not loop");
    QCOMPARE(playingChanged.count(), 0);
    QCOMPARE(effect(sound, QStringLiteral("Loud"))->status(), QSoundEffect::Ready);

    if (bySilence)
        sound.silenceAction()->trigger();
    else
        sound.setActiveLevels({});
    QVERIFY(!playing(sound, QStringLiteral("Loud")));
    QTest::qWait(200);
    QVERIFY(!playing(sound, QStringLiteral("Loud")));
    QCOMPARE(sound.isSilenced(), bySilence);
    QCOMPARE(alarmWarnings, 1); // Broken's file
}

// A silence holds while the standing alarms change; only a new alarm ends it, and then every
// standing level sounds again.
void AlarmSoundTest::silencedUntilTheNextAlarm()
{
    if (!serverUp)
        QSKIP(qPrintable(QStringLiteral("no sound server to play into: ") + server.failure()));
    AlarmSound sound(levels());
    QVERIFY(loaded(sound));
    QCOMPARE(sound.silenceAction()->text(), QStringLiteral("Silence"));
    QCOMPARE(sound.silenceAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));

    sound.setActiveLevels({ QStringLiteral("Loud") });
    sound.silence();
    sound.setActiveLevels({ QStringLiteral("Loud"), QStringLiteral("Shrill") });
    QVERIFY(!playing(sound, QStringLiteral("Loud")));
    QVERIFY(!playing(sound, QStringLiteral("Shrill")));

    sound.alarmRaised();
    QVERIFY(!sound.isSilenced());
    QVERIFY(playing(sound, QStringLiteral("Loud")));
    QVERIFY(playing(sound, QStringLiteral("Shrill")));
    sound.setActiveLevels({ QStringLiteral("Shrill") });
    QVERIFY(!playing(sound, QStringLiteral("Loud")));
    QVERIFY(playing(sound, QStringLiteral("Shrill")));
}

// The level whose file is missing is named once and stays silent; the others play.
void AlarmSoundTest::missingFileWarnsOnce()
{
    if (!serverUp)
        QSKIP(qPrintable(QStringLiteral("no sound server to play into: ") + server.failure()));
    ManualClock clock;
    AlarmSound sound(levels(), &clock);
    QCOMPARE(alarmWarnings, 1);
    QVERIFY2(alarmWarningTexts.first().contains(QStringLiteral("Broken"))
                 && alarmWarningTexts.first().contains(QStringLiteral("/no such folder/x.wav"))
                 && alarmWarningTexts.first().contains(QStringLiteral("No such file or directory")),
             qPrintable(alarmWarningTexts.first()));
    QVERIFY(!effect(sound, QStringLiteral("Broken")));
    QVERIFY(loaded(sound));
    sound.setActiveLevels({ QStringLiteral("Broken"), QStringLiteral("Loud") });
    QVERIFY(playing(sound, QStringLiteral("Loud")));
    // Loaded by the time the sound system is checked: nothing more to tell.
    clock.advance(AlarmSound::loadWaitMs);
    QCOMPARE(alarmWarnings, 1);
}

// Without a sound server: one warning once the sounds have had time to load, and every call
// goes on working. The check runs in a copy of this program whose sound clients find no
// server, since Qt's sound connection is made once per process.
void AlarmSoundTest::noSoundServerWarnsOnce()
{
    if (!childRun) {
        QTemporaryDir folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(withoutServer), QStringLiteral("1"));
        PulseServer::pointAtNoServer(environment, folder.path());
        QProcess copy;
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(),
                   { QStringLiteral("noSoundServerWarnsOnce") });
        const bool finished = copy.waitForFinished(AlarmSound::loadWaitMs + 20000);
        const QByteArray said = copy.readAll();
        if (!finished)
            copy.kill();
        QVERIFY2(finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0,
                 said.constData());
        QVERIFY2(said.contains("PASS   : AlarmSoundTest::noSoundServerWarnsOnce()"),
                 said.constData());
        return;
    }
    ManualClock clock;
    AlarmSound sound(levels(), &clock);
    sound.setActiveLevels({ QStringLiteral("Loud") });
    sound.silence();
    sound.alarmRaised();
    const QList<QSoundEffect *> effects = sound.findChildren<QSoundEffect *>();
    QVERIFY(waitUntil(
        [&] {
            return std::all_of(effects.cbegin(), effects.cend(), [](const QSoundEffect *each) {
                return each->status() == QSoundEffect::Loading;
            });
        },
        5000));
    clock.advance(AlarmSound::loadWaitMs - 1);
    QCOMPARE(alarmWarnings, 1); // Broken's file
    clock.advance(1);
    QCOMPARE(alarmWarnings, 2); // and the missing server
    clock.advance(60'000);
    QCOMPARE(alarmWarnings, 2);
    QVERIFY2(alarmWarningTexts.last().startsWith(QStringLiteral("No sound output"))
                 && alarmWarningTexts.last().contains(QStringLiteral("Loud, Shrill")),
             qPrintable(alarmWarningTexts.last()));
    sound.setActiveLevels({});
    QVERIFY(!playing(sound, QStringLiteral("Loud")));
}

QTEST_MAIN(AlarmSoundTest)
#include "tst_alarmsound.moc"
