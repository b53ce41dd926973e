/*
 * Runs channel drivers against a loopback peer and checks both the lines they write and the state
 * they leave on their channels. The rig turns INI text into client, channels, drivers and router;
 * connect() then logs in and hands back the set-up lines, and a later exchange() feeds in received
 * lines and collects the answers. Tests with a _data slot take their rows from it and run once per
 * row. Each run builds its own rig, so no level, count or alert carries over from one case to the
 * next.
 */
#include "IniFile.h"
#include "PeerSession.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "client/Kovra.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/ChannelDriver.h"
#include "device/ChannelRouter.h"

#include <QtTest>

#include <memory>
#include <vector>

using Lines = QList<QByteArray>;

namespace {

// Drivers as the session makes them, one per module of `settings` (INI text from the General
// section on), on a client logged in on a loopback peer as "Pelun". No view of any kind.
struct DriverRig
{
    explicit DriverRig(const QByteArray &settings)
        : config(settings)
    {
        // The key file has to exist before the login. SetUp gets the same path without the ".key"
        // ending.
        config.writeBeside(QStringLiteral("Pelun.key"), "k0 k1\n");
        kovra.SetUp(QStringLiteral("127.0.0.1"), server.peer.portText(), QStringLiteral("Pelun"),
                    config.folder() + QStringLiteral("/Pelun"));
        const std::unique_ptr<QSettings> read = config.open();
        levels = readAlertLevelTable(*read);
        const QStringList names = readModuleNames(*read);
        for (int index = 0; index < names.size(); ++index) {
            const ModuleConfig module = readModuleConfig(*read, names.at(index), index);
            channels.push_back(std::make_unique<Channel>());
            // The driver keeps a bare pointer to the channel just pushed. The channel sits on the
            // heap behind a unique_ptr, so its address holds while the vector grows.
            drivers.push_back(std::make_unique<ChannelDriver>(channels.back().get()));
            ChannelDriver &driver = *drivers.back();
            driver.setKovra(&kovra);
            driver.configure(module);
            driver.setLevelTable(&levels);
            // The flag counts only for a parent: a child with the setting on still takes its first
            // reading.
            driver.setSkipsResetReading(module.skipResetReading && module.isParent);
            // Modules are added in the order of ModuleNames, and the expected lines rely on it: P
            // asks and reports before C.
            router.add(&driver);
        }
    }

    // The handshake; returns the lines the drivers wrote once the connection was ready.
    Lines connect(bool *ok)
    {
        // The name and key in the handshake line match the client name and the second key of the
        // file written by the constructor, so they must change together.
        kovra.ConnectToKovra();
        *ok = server.handshake("Pelun k1\n");
        // Nothing is fed in here; the exchange just collects what the login set off. After a
        // failed handshake the list is empty and ok is false, so callers check ok to tell this
        // from a driver that wrote nothing.
        return *ok ? server.exchange(QByteArray(), ok) : Lines();
    }

    ChannelDriver &driver(int index) { return *drivers.at(size_t(index)); }
    const ChannelState &state(int index) const { return *channels.at(size_t(index))->state(); }

    PeerSession server;
    IniFile config;
    Kovra kovra;
    AlertLevelTable levels;
    // Members are destroyed in reverse order: the router goes first, then the drivers, and only
    // then the channels, level table and client they point to. Keep this order when adding
    // members.
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<ChannelDriver>> drivers;
    ChannelRouter router { &kovra };
};

QByteArray parentModule(const QByteArray &type)
{
    return "[P]\ntype=" + type + "\nid=P\ndriver=d\nch=a\nparent=1\nfull_scale=10\n";
}

// Shares driver d with the parent module but has no parent key, so it reads channel b and sends no
// set-up or restart commands.
const QByteArray child = "[C]\ntype=CT08\nid=C\ndriver=d\nch=b\nfull_scale=10\n";

// Two levels that report on entry and one steady level that does not.
const QByteArray levels = "[Levels]\nLevelNames=Ok, Warn, High\n"
                          "[Ok]\nLevel=1\nRange=0, 5\n"
                          "[Warn]\nLevel=2\nRange=5, 8\nEventOnActivated=1\n"
                          "[High]\nLevel=3\nRange=8, 100\nEventOnActivated=1\n";

} // namespace

class DriverTest : public QObject
{
    Q_OBJECT

private slots:
    void cycle_data();
    void cycle();
    void answersNoted_data();
    void answersNoted();
    void valueTimeoutAsksAgain_data();
    void valueTimeoutAsksAgain();
    void blinkTicksRepeatTheAlert();
    void alertsAreCountedWhenHeard();
};

void DriverTest::cycle_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<Lines>("setUp");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<Lines>("written");

    const QByteArray twoOnOneDriver
        = "ModuleNames=P, C\nMonitorCycle=1000\n" + parentModule("CT08") + child + levels;
    // The preset is the cycle times 1000: MonitorCycle=1000 gives 1000000, written as 1e+06
    // because the number is printed with six significant digits.
    const Lines ct08SetUp { "Pelun.P>System flgon d\n", "Pelun.P>d IsBusy\n", "Pelun.P>d Reset\n",
                            "Pelun.P>d CounterReset\n", "Pelun.P>d SetTimerPreset 1e+06\n" };
    const Lines restart { "Pelun.P>d CounterReset\n", "Pelun.P>d CountStart\n" };

    QTest::newRow("set-up only, by the parent")
        << twoOnOneDriver << ct08SetUp << QByteArray() << Lines();
    // This type takes its preset in whole seconds, so a cycle of 5000 becomes "5,1". Its restart
    // ends in Run where the CT08 uses CountStart.
    QTest::newRow("974 set-up and restart")
        << "ModuleNames=P\nMonitorCycle=5000\n" + parentModule("974") + levels
        << Lines { "Pelun.P>System flgon d\n", "Pelun.P>d IsBusy\n", "Pelun.P>d Reset\n",
                   "Pelun.P>d SetMode 0\n", "Pelun.P>d SetCountPreset 5,1\n" }
        << QByteArray("d.a>Pelun.P @GetValue 1\n")
        << Lines { "Pelun.P>d CounterReset\n", "Pelun.P>d Run\n" };
    // The busy report is addressed to the bare node name, yet both channels on driver d react to
    // it.
    QTest::newRow("not busy: each channel asks for its value")
        << twoOnOneDriver << ct08SetUp << QByteArray("d>Pelun _ChangedIsBusy 0\n")
        << Lines { "Pelun.P>d.a GetValue\n", "Pelun.C>d.b GetValue\n" };
    QTest::newRow("busy: nothing asked")
        << twoOnOneDriver << ct08SetUp << QByteArray("d>Pelun.P @IsBusy 1\n") << Lines();
    // The error is addressed to C alone, but P asks for its value as well: a busy answer concerns
    // the whole driver, whichever module it names.
    QTest::newRow("an error for a busy report reads as not busy")
        << twoOnOneDriver << ct08SetUp << QByteArray("d>Pelun.C @IsBusy Er: timeout\n")
        << Lines { "Pelun.P>d.a GetValue\n", "Pelun.C>d.b GetValue\n" };
    QTest::newRow("the parent's value restarts the count")
        << twoOnOneDriver << ct08SetUp << QByteArray("d.a>Pelun.P @GetValue 3\n") << restart;
    QTest::newRow("a child's value restarts nothing")
        << twoOnOneDriver << ct08SetUp << QByteArray("d.b>Pelun.C @GetValue 3\n") << Lines();
    // With full_scale=10 a count of 6 gives the value 6, inside Warn (5 to 8). The 7 stays in the
    // same level, so it adds no second alert.
    QTest::newRow("entering a level that reports: one alert")
        << twoOnOneDriver << ct08SetUp
        << QByteArray("d.b>Pelun.C @GetValue 6\nd.b>Pelun.C @GetValue 7\n")
        << Lines { "Pelun>System _LevelAlert C 2 6\n" };
    // The values pass through Warn, Ok, High and Warn. Ok has no EventOnActivated and stays
    // silent, while the direct step from 9 down to 7 is an entry into Warn and reports again.
    QTest::newRow("a steady level between: no alert, the next entry one")
        << twoOnOneDriver << ct08SetUp
        << QByteArray("d.b>Pelun.C @GetValue 6\nd.b>Pelun.C @GetValue 1\n"
                      "d.b>Pelun.C @GetValue 9\nd.b>Pelun.C @GetValue 7\n")
        << Lines { "Pelun>System _LevelAlert C 2 6\n", "Pelun>System _LevelAlert C 3 9\n",
                   "Pelun>System _LevelAlert C 2 7\n" };
    // The value 1 moves C to Ok without replacing its stored alert, so the request repeats "3 9"
    // and not the present value. P has had no alert yet and answers with "0 0".
    QTest::newRow("a request repeats the last alert of each channel")
        << twoOnOneDriver << ct08SetUp
        << QByteArray("d.b>Pelun.C @GetValue 9\nd.b>Pelun.C @GetValue 1\nx>Pelun EmitAlertLevel\n")
        << Lines { "Pelun>System _LevelAlert C 3 9\n", "Pelun>System _LevelAlert P 0 0\n",
                   "Pelun>System _LevelAlert C 3 9\n" };
    // The restart has to follow even without a usable value, since the parent's answer is what
    // starts the next count; otherwise one error would end the cycle.
    QTest::newRow("an error answer: no value, the count restarts")
        << twoOnOneDriver << ct08SetUp << QByteArray("d.a>Pelun.P @GetValue Er: overflow\n")
        << restart;
    QTest::newRow("an unreadable value: no value, the count restarts")
        << twoOnOneDriver << ct08SetUp << QByteArray("d.a>Pelun.P @GetValue 9 9\n") << restart;
    // Both readings are 9, but only the second gives an alert. The skipped one still restarts the
    // count, and the alert goes out ahead of the second restart.
    QTest::newRow("the reset counter's first reading is not taken")
        << "Skip Reset Reading=1\nModuleNames=P\nMonitorCycle=1000\n" + parentModule("CT08")
            + levels
        << ct08SetUp << QByteArray("d.a>Pelun.P @GetValue 9\nd.a>Pelun.P @GetValue 9\n")
        << restart + Lines { "Pelun>System _LevelAlert P 3 9\n" } + restart;
    // Three near misses: another driver, an unconfigured channel of d, and a value sent from d
    // itself without a channel.
    QTest::newRow("lines for other addresses are turned away")
        << twoOnOneDriver << ct08SetUp
        << QByteArray("e>Pelun _ChangedIsBusy 0\nd.c>Pelun.P @GetValue 9\n"
                      "d>Pelun.P @GetValue 9\n")
        << Lines();
}

// Every line as the panels wrote it: the cycle is the driver's, with no panel.
void DriverTest::cycle()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, received);
    DriverRig rig(settings);
    bool ok = false;
    // QTEST compares with the column of that name in the current row, which is why setUp and
    // written are not fetched above.
    QTEST(rig.connect(&ok), "setUp");
    QVERIFY(ok);
    QTEST(rig.server.exchange(received, &ok), "written");
    QVERIFY(ok);
}

void DriverTest::answersNoted_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("errorText");
    // Row data must have exactly the column's type, hence the ULL endings below; a plain 0 would
    // stop the test.
    QTest::addColumn<quint64>("errors");
    QTest::addColumn<bool>("hasValue");
    QTest::newRow("a value") << QByteArray("d.a>Pelun.P @GetValue 3\n") << QString() << 0ULL
                             << true;
    QTest::newRow("an error for the value")
        << QByteArray("d.a>Pelun.P @GetValue Er: overflow\n")
        << QStringLiteral("@GetValue Er: overflow") << 1ULL << false;
    QTest::newRow("an error from the driver for another command")
        << QByteArray("d>Pelun.P @Reset Er: no such\n") << QStringLiteral("@Reset Er: no such")
        << 1ULL << false;
    QTest::newRow("an unreadable value")
        << QByteArray("d.a>Pelun.P @GetValue abc\n") << QStringLiteral("unreadable value 'abc'")
        << 1ULL << false;
    // A good value clears the text but not the counter, which keeps the one error.
    QTest::newRow("an error, then a value clears the text")
        << QByteArray("d.a>Pelun.P @GetValue Er: overflow\nd.a>Pelun.P @GetValue 3\n") << QString()
        << 1ULL << true;
}

void DriverTest::answersNoted()
{
    QFETCH(QByteArray, received);
    DriverRig rig("ModuleNames=P\n" + parentModule("CT08") + levels);
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    rig.server.exchange(received, &ok);
    QVERIFY(ok);
    QTEST(rig.state(0).errorText(), "errorText");
    QTEST(rig.state(0).errorAnswers(), "errors");
    QTEST(rig.state(0).hasValue(), "hasValue");
}

void DriverTest::valueTimeoutAsksAgain_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<Lines>("written");
    // An overdue parent asks IsBusy again, not GetValue: a "not busy" answer then makes each
    // channel of the driver ask for its value, which gets the cycle going.
    const Lines nudge { "Pelun.P>d IsBusy\n" };
    QTest::newRow("parent, overdue") << parentModule("CT08") << true << 5000 << nudge;
    QTest::newRow("parent, not logged in") << parentModule("CT08") << false << 5000 << Lines();
    QTest::newRow("parent, no timeout") << parentModule("CT08") << true << 0 << Lines();
    // The review runs 60000 ms after the login, so a limit of 5000 has passed and one of 120000
    // has not. A limit of 0 turns the check off.
    QTest::newRow("parent, not yet due") << parentModule("CT08") << true << 120000 << Lines();
    QTest::newRow("child, overdue")
        << QByteArray("[P]\nid=P\ndriver=d\nch=a\n") << true << 5000 << Lines();
}

void DriverTest::valueTimeoutAsksAgain()
{
    QFETCH(QByteArray, module);
    QFETCH(bool, loggedIn);
    QFETCH(int, timeoutMs);
    DriverRig rig("ModuleNames=P\n" + module);
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // A minute after the login, without a value.
    rig.driver(0).review(Clock::system()->monotonicMs() + 60000, loggedIn, 0, timeoutMs);
    // The connection is up in every row, even the "not logged in" one; there the silence comes
    // from the flag given to review().
    QTEST(rig.server.exchange(QByteArray(), &ok), "written");
    QVERIFY(ok);
    // Marked stale as it would be shown: disconnected while not logged in.
    QCOMPARE(rig.state(0).staleReason(), loggedIn ? QString() : QStringLiteral("disconnected"));
}

// A level that blinks and asks for an alert at each blink repeats the stored alert at each
// tick, on the channel state's own timer.
void DriverTest::blinkTicksRepeatTheAlert()
{
    // Warn reports on entry and so stores an alert. Blink has no EventOnActivated and reports only
    // through its ticks.
    DriverRig rig("ModuleNames=C\n" + child
                  + "[Levels]\nLevelNames=Warn, Blink\n"
                    "[Warn]\nLevel=1\nRange=6, 8\nEventOnActivated=1\n"
                    "[Blink]\nLevel=5\nRange=8, 10\nBrink=1\nCycle=40\nEventWCycle=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    QCOMPARE(rig.server.exchange("d.b>Pelun.C @GetValue 7\n"),
             Lines { "Pelun>System _LevelAlert C 1 7\n" });
    // 9 enters Blink without an alert of its own, so the stored one stays at level 1 and value 7,
    // and that is what the ticks repeat.
    QCOMPARE(rig.server.exchange("d.b>Pelun.C @GetValue 9\n"), Lines());
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(rig.server.peer.takeLine(), QByteArray("Pelun>System _LevelAlert C 1 7\n"));
    QCOMPARE(rig.state(0).levelAlert().level, 1);
    QCOMPARE(rig.state(0).levelAlert().value, 7.0);
}

// An alert that the client takes is one the server hears; one it drops before the login is
// not.
void DriverTest::alertsAreCountedWhenHeard()
{
    DriverRig rig("ModuleNames=C\n" + child + levels);
    // No connection exists yet, so this alert is dropped and must leave the count at 0.
    rig.driver(0).sendAlert();
    QCOMPARE(rig.state(0).levelAlertsSent(), 0ULL);
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // The outer parentheses are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    QCOMPARE(rig.server.exchange("x>Pelun EmitAlertLevel\nd.b>Pelun.C @GetValue 9\n"),
             (Lines { "Pelun>System _LevelAlert C 0 0\n", "Pelun>System _LevelAlert C 3 9\n" }));
    // The requested "0 0" alert counts like the one for entering High, which makes two.
    QCOMPARE(rig.state(0).levelAlertsSent(), 2ULL);
}

QTEST_GUILESS_MAIN(DriverTest)
#include "tst_driver.moc"
