/*
 * Runs the simulated server as a separate process and checks, line by line, what it sends to raw
 * socket clients and what it prints. The constructor writes the key file and the driver file once.
 * QtTest then calls init before and cleanup after each test and each data row, so these share the
 * files but no server state. Most tests log in by answering the server's number with a name and
 * the key that number selects, then send commands and compare the next line received exactly. That
 * a line stays unanswered is shown without waiting: a command with a known answer follows, and its
 * answer must be the next line to arrive.
 */
#include "IniFile.h"
#include "KeyFile.h"
#include "LineClient.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

// The simulated server as the monitor and the demo meet it: the real process on a port it
// picked, and raw clients that speak its lines.
class SimTest : public QObject
{
    Q_OBJECT

public:
    SimTest();

private slots:
    void init();
    void cleanup();

    void handshake_data();
    void handshake();
    void linesSentWithTheReplyAreRouted();
    void nameIsTakenWhileConnected();

    void routesBetweenClients();
    void unknownNodeIsAnswered();
    void busyEventsGoToRegisteredNodes();
    void registrationEndsWithTheConnection();

    void countsFollowTheRate_data();
    void countsFollowTheRate();
    void unpacedCountEndsAtOnce();
    void resetEndsTheCount();
    void counterResetClearsTheCounts();
    void refusedCommands_data();
    void refusedCommands();
    void takenCommandsAreNotAnswered_data();
    void takenCommandsAreNotAnswered();

    void outputShowsEachLineWithItsNode();
    void outputCannotCarryControlCharacters();

    void hostileInput_data();
    void hostileInput();
    void lineLengthLimit();
    void hugeReplyBeforeLogin();

    void badStart_data();
    void badStart();
    void portInUse();
    void stopsOnSignal_data();
    void stopsOnSignal();

private:
    QString program() const { return QStringLiteral(KOVRA_SIM_BINARY); }

    // Must hold the same words in the same order as the key file the constructor writes, because a
    // challenge selects a key by its position.
    const QStringList keys { "alpha", "beta", "gamma", "delta" };
    IniFile files;
    // Set in the constructor rather than in init, because badStart_data needs it and QtTest calls
    // a data function before init.
    QString keyPath;
    // Every test gets a server of its own, started afresh.
    std::unique_ptr<SimProcess> sim;
};

namespace {

// Two devices with constant rates, so that every count is known in advance.
const QByteArray driverIni = "[Ct]\nType=CT08\nChannels=A, B\n"
                             "[Ct.A]\nModel=constant\nRate=1000\n"
                             "[Ct.B]\nModel=constant\nRate=250\n"
                             "[Mca]\nType=974\nChannels=C\n"
                             "[Mca.C]\nModel=constant\nRate=500\n";

// The rest is taken as a pattern, not as plain text, so callers escape what may hold special
// characters. Anchored at both ends: "\\* stopped" matches "12:34:56.789 * stopped" but not a line
// with more text after it.
QRegularExpression outputLine(const QString &rest)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ") + rest + '$');
}

} // namespace

SimTest::SimTest()
    : files(driverIni, QStringLiteral("drivers.ini"))
{
    // A blank, a newline with a tab and a plain newline part the keys, so a login with any of the
    // four works only if the server splits the file at all of these.
    keyPath = files.writeBeside(QStringLiteral("sim->key"), "alpha beta\n\tgamma\ndelta\n");
}

void SimTest::init()
{
    sim = std::make_unique<SimProcess>(program());
    // Port 0 lets the system pick a free port, which the tests then ask for with sim->port(). If
    // the start fails, QtTest does not run the test function.
    QVERIFY(sim->start({ "--port", "0", "--keys", keyPath, "--config", files.path() }));
}

void SimTest::cleanup()
{
    // Also runs after a failed test, so names still logged in and counts still running end with
    // their own test.
    sim.reset();
}

void SimTest::handshake_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keyShift"); // which key relative to the one the challenge selects
    QTest::addColumn<QString>("replyFormat");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");

    QTest::newRow("right key") << "T" << 0 << "%1 %2" << true << "";
    QTest::newRow("blanks and CR around the reply") << "T" << 0 << "  %1 \t %2 \r" << true << "";
    QTest::newRow("key of another challenge") << "T" << 1 << "%1 %2" << false << "wrong key for T";
    // A reply of the name alone is refused with the same reason as a wrong key.
    QTest::newRow("no key") << "T" << 0 << "%1" << false << "wrong key for T";
    // An empty name put into "%1" sends an empty line as the reply.
    QTest::newRow("no name") << "" << 0 << "%1" << false << "no name given";
    QTest::newRow("name of System")
        << "System" << 0 << "%1 %2" << false << "name System belongs to a node of the server";
    QTest::newRow("name of a driver")
        << "Ct" << 0 << "%1 %2" << false << "name Ct belongs to a node of the server";
    // In an address the point parts the node from what lies below it, as in Ct.A, so a.b would
    // read as b of a node a.
    QTest::newRow("name with a point")
        << "a.b" << 0 << "%1 %2" << false << "name a.b cannot be addressed";
}

// Answers the challenge as the row says. An accepted login returns early; the checks after that
// are for refusals.
void SimTest::handshake()
{
    QFETCH(QString, name);
    QFETCH(int, keyShift);
    QFETCH(QString, replyFormat);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);

    LineClient client;
    QVERIFY(client.connectTo(sim->port()));
    const QByteArray challenge = client.readLine();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+$")).match(challenge).hasMatch());
    // A shift of 0 gives the key the challenge asks for. A shift of 1 gives its neighbour, a real
    // key of the file but the wrong one here.
    const QString key = KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge) + keyShift);
    // For name T and key beta, "%1 %2" becomes "T beta". A format without %2 just leaves the key
    // out.
    client.send(QString(replyFormat).replace("%1", name).replace("%2", key).toUtf8());

    if (accepted) {
        QCOMPARE(client.readLine(), "Welcome " + name.toUtf8());
        // waitForOutput gives the index of the matching line, or -1 when none came. Asking for
        // more than 0 also demands that some other line was printed before it.
        QVERIFY(sim->waitForOutput(outputLine("\\* accepted 127\\.0\\.0\\.1:\\d+ " + name)) > 0);
        return;
    }
    QVERIFY(client.waitForClosed());
    // The refused client is told nothing before the connection closes; the reason appears in the
    // server's own output.
    QCOMPARE(client.socket().readAll(), QByteArray());
    QVERIFY(sim->waitForOutput(outputLine("\\* refused 127\\.0\\.0\\.1:\\d+ "
                                          + QRegularExpression::escape(reason)))
            > 0);
    // The output must not give away the key the client tried.
    QVERIFY(!sim->output().join('\n').contains(key));
}

void SimTest::linesSentWithTheReplyAreRouted()
{
    LineClient client;
    QVERIFY(client.connectTo(sim->port()));
    const int challenge = KeyFile::challengeNumber(client.readLine());
    // The reply and the first command go out in one call. The server must handle what is left over
    // after the login line instead of dropping it or waiting for more data.
    client.sendRaw("T " + KeyFile::keyAt(keys, challenge).toUtf8() + "\nT.1>Ct IsBusy\n");
    QCOMPARE(client.readLine(), "Welcome T");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

void SimTest::nameIsTakenWhileConnected()
{
    // Held by pointer so that the connection can be ended in the middle of the test.
    auto first = std::make_unique<LineClient>();
    QVERIFY(first->login(sim->port(), "T", keys));

    LineClient second;
    QVERIFY(!second.login(sim->port(), "T", keys));
    QVERIFY(second.waitForClosed());
    QVERIFY(sim->waitForOutput(outputLine("\\* refused \\S+ T is already connected")) > 0);
    // The refused second login must leave the first connection and its name untouched.
    first->send("T.1>Ct IsBusy");
    QCOMPARE(first->readLine(), "Ct>T.1 @IsBusy 0");

    first.reset();
    // Wait until the server has noticed the disconnection. Without this the third login could
    // arrive while the name is still held and be refused.
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected 127\\.0\\.0\\.1:\\d+ T")) > 0);
    LineClient third;
    QVERIFY(third.login(sim->port(), "T", keys));
}

void SimTest::routesBetweenClients()
{
    LineClient a;
    LineClient b;
    QVERIFY(a.login(sim->port(), "A", keys));
    QVERIFY(b.login(sim->port(), "B", keys));

    // Delivered as written, blanks and all.
    a.send("A.1>B.7 Hello  there");
    QCOMPARE(b.readLine(), "A.1>B.7 Hello  there");
    b.send("B.7>A.1 @Hello fine");
    QCOMPARE(a.readLine(), "B.7>A.1 @Hello fine");
    // Addresses without a point are routed to the client of that name as well.
    a.send("A>B EmitAlertLevel");
    QCOMPARE(b.readLine(), "A>B EmitAlertLevel");
}

void SimTest::unknownNodeIsAnswered()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.3>Ghost.1 GetValue");
    // The server answers in the place of the missing node: sender and receiver change sides, and
    // the command comes back with @ before it and an error after it.
    QCOMPARE(client.readLine(), "Ghost.1>Pelun.3 @GetValue Er: Unknown node Ghost");
}

void SimTest::busyEventsGoToRegisteredNodes()
{
    LineClient watcher;
    LineClient other;
    QVERIFY(watcher.login(sim->port(), "W", keys));
    QVERIFY(other.login(sim->port(), "O", keys));

    // A second registration must not double the events.
    watcher.send("W.1>System flgon Ct");
    // The two registrations come from different parts of the same client. Events go to W as a
    // whole, so a doubled one would be read below where the answer to IsBusy is expected.
    watcher.send("W.2>System flgon Ct");
    // 200000 microseconds are 0.2 s: long enough for IsBusy to be answered with 1 before the count
    // ends.
    watcher.send("W.1>Ct SetTimerPreset 200000");
    watcher.send("W.1>Ct CountStart");
    watcher.send("W.1>Ct IsBusy");
    QCOMPARE(watcher.readLine(), "Ct>W _ChangedIsBusy 1");
    QCOMPARE(watcher.readLine(), "Ct>W.1 @IsBusy 1");
    QCOMPARE(watcher.readLine(), "Ct>W _ChangedIsBusy 0");
    watcher.send("W.1>Ct IsBusy");
    QCOMPARE(watcher.readLine(), "Ct>W.1 @IsBusy 0");

    // Not registered: no events, only the answer.
    other.send("O.1>Ct IsBusy");
    QCOMPARE(other.readLine(), "Ct>O.1 @IsBusy 0");
    // Registered for the other driver only.
    other.send("O.1>System flgon Mca");
    other.send("O.1>Ct CountStart");
    other.send("O.1>Ct IsBusy");
    // An event wrongly sent for Ct would have arrived before this answer and failed the
    // comparison.
    QCOMPARE(other.readLine(), "Ct>O.1 @IsBusy 1");
}

void SimTest::registrationEndsWithTheConnection()
{
    {
        LineClient first;
        QVERIFY(first.login(sim->port(), "W", keys));
        first.send("W.1>System flgon Ct");
        // Lines are handled in order, so the answer to this one shows that the registration was
        // taken before the connection closes.
        first.send("W.1>Ct IsBusy");
        QCOMPARE(first.readLine(), "Ct>W.1 @IsBusy 0");
    }
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected \\S+ W")) > 0);
    LineClient again;
    QVERIFY(again.login(sim->port(), "W", keys));
    again.send("W.1>Ct CountStart");
    again.send("W.1>Ct IsBusy");
    // The first line after the start is the answer, not an event: the new connection under the
    // same name did not inherit the registration.
    QCOMPARE(again.readLine(), "Ct>W.1 @IsBusy 1");
}

void SimTest::countsFollowTheRate_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QByteArrayList>("setUp");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("presetMs");

    // The expected count is the rate times the preset in seconds: 1000 * 0.2 = 200 for A and 250 *
    // 0.2 = 50 for B.
    QTest::newRow("CT08, 200000 us")
        << "Ct" << QByteArrayList { "Reset", "SetTimerPreset 200000" } << QByteArray("CountStart")
        << QStringList { "A", "B" } << QList<int> { 200, 50 } << 200;
    QTest::newRow("CT08, preset 1e+06 us")
        << "Ct" << QByteArrayList { "SetTimerPreset 1e+06" } << QByteArray("CountStart")
        << QStringList { "A" } << QList<int> { 1000 } << 1000;
    QTest::newRow("CT08, no preset given: 1 s")
        << "Ct" << QByteArrayList {} << QByteArray("CountStart") << QStringList { "B" }
        << QList<int> { 250 } << 1000;
    // The two numbers M,N stand for M * 10^N tenths of a second. 1,0 is one tenth, so 500 per
    // second gives 50; 2,1 in the next row is 20 tenths, so 2 s give 1000.
    QTest::newRow("974, 1,0 is 0.1 s")
        << "Mca" << QByteArrayList { "Reset", "SetMode 0", "SetCountPreset 1,0" }
        << QByteArray("Run") << QStringList { "C" } << QList<int> { 50 } << 100;
    QTest::newRow("974, 2,1 is 2 s")
        << "Mca" << QByteArrayList { "SetMode 0", "SetCountPreset 2,1" } << QByteArray("Run")
        << QStringList { "C" } << QList<int> { 1000 } << 2000;
}

// Registers for the busy events, sets the device up as the row says, times the count from the
// start command to the idle event, then reads each listed channel and compares it with its known
// rate.
void SimTest::countsFollowTheRate()
{
    QFETCH(QString, driver);
    QFETCH(QByteArrayList, setUp);
    QFETCH(QByteArray, start);
    QFETCH(QStringList, channels);
    QFETCH(QList<int>, counts);
    QFETCH(int, presetMs);

    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    const QByteArray to = "Pelun.1>" + driver.toUtf8() + ' ';
    client.send("Pelun.1>System flgon " + driver.toUtf8());
    for (const QByteArray &command : setUp)
        client.send(to + command);
    // Started before the start command, so that the time measured covers the whole count.
    QElapsedTimer counting;
    counting.start();
    client.send(to + start);
    QCOMPARE(client.readLine(), driver.toUtf8() + ">Pelun _ChangedIsBusy 1");
    // The allowance over the preset is wide so that a loaded machine does not fail the test.
    QCOMPARE(client.readLine(presetMs + 5000), driver.toUtf8() + ">Pelun _ChangedIsBusy 0");
    // Only a lower bound: the device must not report idle before its preset ran out.
    QVERIFY2(counting.elapsed() >= presetMs - 5, qPrintable(QString::number(counting.elapsed())));

    for (int i = 0; i < channels.size(); ++i) {
        const QByteArray channel = driver.toUtf8() + '.' + channels.at(i).toUtf8();
        // Asked from Pelun.2 although Pelun.1 started the count: the answer must go back to the
        // part that asked.
        client.send("Pelun.2>" + channel + " GetValue");
        const QByteArray answer = client.readLine();
        const QByteArray prefix = channel + ">Pelun.2 @GetValue ";
        QVERIFY2(answer.startsWith(prefix), answer.constData());
        bool isNumber = false;
        // An error answer also begins with the prefix, but its text is no number, so the
        // conversion clears isNumber.
        const qlonglong value = answer.mid(prefix.size()).toLongLong(&isNumber);
        QVERIFY2(isNumber, answer.constData());
        // One count either way is allowed for rounding: 199 to 201 pass for an expected 200.
        QVERIFY2(qAbs(value - counts.at(i)) <= 1, answer.constData());
    }
}

void SimTest::unpacedCountEndsAtOnce()
{
    // A second server beside the one from init, needed because pacing is chosen on the command
    // line.
    SimProcess unpaced(program());
    QVERIFY(
        unpaced.start({ "--port", "0", "--keys", keyPath, "--config", files.path(), "--no-pace" }));
    LineClient client;
    QVERIFY(client.login(unpaced.port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Ct");
    // A count of a minute that must end well before the minute is out.
    client.send("Pelun.1>Ct SetTimerPreset 6e+07");
    QElapsedTimer counting;
    counting.start();
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    QVERIFY2(counting.elapsed() < 5000, qPrintable(QString::number(counting.elapsed())));
    client.send("Pelun.1>Ct.A GetValue");
    // The value is that of the whole preset, 1000 per second * 60 s, although the minute was not
    // waited for.
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 60000");
}

void SimTest::resetEndsTheCount()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Ct");
    client.send("Pelun.1>Ct SetTimerPreset 200000");
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    client.send("Pelun.1>Ct.A GetValue");
    // The count must be above zero here, or the 0 read after the Reset below would prove nothing.
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 200");

    // A count of a minute, ended at once.
    client.send("Pelun.1>Ct SetTimerPreset 6e+07");
    client.send("Pelun.1>Ct CountStart");
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 1");
    client.send("Pelun.1>Ct Reset");
    // This idle event comes from the Reset, as the preset still had nearly a minute to run.
    QCOMPARE(client.readLine(), "Ct>Pelun _ChangedIsBusy 0");
    client.send("Pelun.1>Ct.A GetValue");
    QCOMPARE(client.readLine(), "Ct.A>Pelun.1 @GetValue 0");
    client.send("Pelun.1>Ct IsBusy");
    // Being the next line, this answer also shows that the ended count sends no second idle event.
    QCOMPARE(client.readLine(), "Ct>Pelun.1 @IsBusy 0");
}

void SimTest::counterResetClearsTheCounts()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.1>System flgon Mca");
    // One tenth of a second at 500 per second gives the 50 read below.
    client.send("Pelun.1>Mca SetCountPreset 1,0");
    client.send("Pelun.1>Mca Run");
    QCOMPARE(client.readLine(), "Mca>Pelun _ChangedIsBusy 1");
    QCOMPARE(client.readLine(), "Mca>Pelun _ChangedIsBusy 0");
    // The value stays until cleared, however often it is read.
    for (int i = 0; i < 2; ++i) {
        client.send("Pelun.1>Mca.C GetValue");
        QCOMPARE(client.readLine(), "Mca.C>Pelun.1 @GetValue 50");
    }
    client.send("Pelun.1>Mca CounterReset");
    client.send("Pelun.1>Mca.C GetValue");
    QCOMPARE(client.readLine(), "Mca.C>Pelun.1 @GetValue 0");
}

void SimTest::refusedCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    // Only the beginning of the answer. Rows that end in "Er:" demand an error but leave its
    // wording open.
    QTest::addColumn<QByteArray>("answer");

    // Makes the QByteArray values explicitly: QtTest stores a plain string literal as a QString,
    // which would not fit these columns.
    const auto row = [](const char *name, const char *line, const char *answer) {
        QTest::newRow(name) << QByteArray(line) << QByteArray(answer);
    };
    row("974 start on a CT08", "T.1>Ct Run", "Ct>T.1 @Run Er: Not a CT08 command");
    row("974 preset on a CT08", "T.1>Ct SetCountPreset 1,0",
        "Ct>T.1 @SetCountPreset Er: Not a CT08 command");
    row("974 mode on a CT08", "T.1>Ct SetMode 0", "Ct>T.1 @SetMode Er: Not a CT08 command");
    row("CT08 start on a 974", "T.1>Mca CountStart", "Mca>T.1 @CountStart Er: Not a 974 command");
    row("CT08 preset on a 974", "T.1>Mca SetTimerPreset 200000",
        "Mca>T.1 @SetTimerPreset Er: Not a 974 command");
    row("unknown command", "T.1>Ct Frobnicate 3", "Ct>T.1 @Frobnicate Er: Unknown command");
    row("timer preset not a number", "T.1>Ct SetTimerPreset abc", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset negative", "T.1>Ct SetTimerPreset -5", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset zero", "T.1>Ct SetTimerPreset 0", "Ct>T.1 @SetTimerPreset Er:");
    row("timer preset missing", "T.1>Ct SetTimerPreset", "Ct>T.1 @SetTimerPreset Er:");
    // This parses as a number, so the range has to be checked as well as the format.
    row("timer preset beyond any timer", "T.1>Ct SetTimerPreset 1e+300",
        "Ct>T.1 @SetTimerPreset Er:");
    row("count preset without exponent", "T.1>Mca SetCountPreset 5", "Mca>T.1 @SetCountPreset Er:");
    // Zero times any power of ten is still no time at all.
    row("count preset of zero", "T.1>Mca SetCountPreset 0,1", "Mca>T.1 @SetCountPreset Er:");
    row("count preset not numbers", "T.1>Mca SetCountPreset a,b", "Mca>T.1 @SetCountPreset Er:");
    row("count preset too large", "T.1>Mca SetCountPreset 9,99", "Mca>T.1 @SetCountPreset Er:");
    row("mode not a number", "T.1>Mca SetMode x", "Mca>T.1 @SetMode Er: Mode must be a number");
    row("unknown channel", "T.1>Ct.Z GetValue", "Ct.Z>T.1 @GetValue Er: Unknown channel Z");
    // C exists, but under Mca: channels are looked up within the driver addressed.
    row("channel of the other driver", "T.1>Ct.C GetValue",
        "Ct.C>T.1 @GetValue Er: Unknown channel C");
    row("device command at a channel", "T.1>Ct.A Reset", "Ct.A>T.1 @Reset Er: Unknown command");
    row("value at the driver's address", "T.1>Ct GetValue", "Ct>T.1 @GetValue Er:");
    row("unknown command to System", "T.1>System Hello", "System>T.1 @Hello Er: Unknown command");
    row("flgon without a node", "T.1>System flgon", "System>T.1 @flgon Er:");
}

void SimTest::refusedCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.send(line);
    const QByteArray received = client.readLine();
    // Compared by its beginning, since the rows may leave the end of the error text out.
    QVERIFY2(received.startsWith(answer), received.constData());
    // A refused command leaves the device idle.
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

void SimTest::takenCommandsAreNotAnswered_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("flgon") << QByteArray("T.1>System flgon Ct");
    QTest::newRow("level alert") << QByteArray("T>System _LevelAlert 3 2 7.5");
    QTest::newRow("reset") << QByteArray("T.1>Ct Reset");
    QTest::newRow("counter reset") << QByteArray("T.1>Mca CounterReset");
    QTest::newRow("timer preset") << QByteArray("T.1>Ct SetTimerPreset 1.5e+06");
    QTest::newRow("mode") << QByteArray("T.1>Mca SetMode 0");
    QTest::newRow("count preset") << QByteArray("T.1>Mca SetCountPreset 10,2");
    // Answering an answer or an event could start an endless exchange.
    QTest::newRow("answer to a driver") << QByteArray("T.1>Ct @IsBusy 1");
    QTest::newRow("event to a driver") << QByteArray("T.1>Ct _ChangedValue 5");
    QTest::newRow("the monitor's error answer") << QByteArray("T.1>Ct @Foo Er: Undefined Command");
}

void SimTest::takenCommandsAreNotAnswered()
{
    QFETCH(QByteArray, line);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.send(line);
    // If the line before had been answered, that answer would be read first and the comparison
    // would fail.
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

void SimTest::outputShowsEachLineWithItsNode()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    const QList<QByteArray> lines { "Pelun.M1>System flgon Ct",
                                    "Pelun.M1>Ct IsBusy",
                                    "Pelun.M1>Ct CountStart",
                                    "Pelun.M1>Ct.A GetValue",
                                    "Pelun>System _LevelAlert M1 2 7.5",
                                    "Pelun.1>Ghost x" };
    // The node printed before each line is the one addressed, without what follows the point: Ct
    // for Ct.A, and Ghost even though no such node exists.
    const QStringList nodes { "System", "Ct", "Ct", "Ct", "System", "Ghost" };
    for (const QByteArray &line : lines)
        client.send(line);
    int at = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString expected = nodes.at(i) + " < " + QRegularExpression::escape(lines.at(i));
        // Each search starts after the line found last, so the lines must also appear in the order
        // they were sent.
        at = sim->waitForOutput(outputLine(expected), at + 1);
        QVERIFY2(at > 0, qPrintable(expected));
    }
    client.socket().disconnectFromHost();
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected 127\\.0\\.0\\.1:\\d+ Pelun"), at) > 0);
}

void SimTest::outputCannotCarryControlCharacters()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    // The blank after \x07 also ends the escape; without it the compiler would read the b and e of
    // bell as further hex digits.
    client.send("T.1>Ghost \x1b[2J\x07 bell");
    QVERIFY(client.readLine().startsWith("Ghost>T.1 @"));
    // The escape and bell characters must appear as the readable text \x1b and \x07, so that
    // printed lines cannot steer a terminal.
    QVERIFY(sim->waitForOutput(outputLine("Ghost < T\\.1>Ghost \\\\x1b\\[2J\\\\x07 bell")) > 0);
    QVERIFY(!sim->output().join('\n').contains(QChar(0x1b)));
}

void SimTest::hostileInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty and blank lines") << QByteArray("\n\n   \n\t\r\n");
    // An array with its size, because a QByteArray made from a plain pointer would stop at the
    // first zero byte. The 1 taken off is the zero the compiler adds at the end.
    static const char zeros[] = "\0\0\0\n\0T.1>Ghost x\nT.1>\0\n";
    QTest::newRow("zero bytes") << QByteArray(zeros, sizeof zeros - 1);
    QTest::newRow("no address") << QByteArray("hello world\n");
    QTest::newRow("addresses without parts") << QByteArray(">\na>\n>b c\na> b\n>>> >\n");
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe>\xc3 x\nT.1>\xc3\x28 y\n");
    QTest::newRow("long line") << QByteArray(100000, 'x') + '\n';
    // 4 << 20 is 4194304 bytes before the first newline.
    QTest::newRow("megabytes without a newline") << QByteArray(4 << 20, '>') + '\n';
    QTest::newRow("burst of malformed lines") << QByteArray("x\n").repeated(20000);
    QTest::newRow("burst to an unknown node") << QByteArray("T.1>Ghost x\n").repeated(2000);
}

void SimTest::hostileInput()
{
    QFETCH(QByteArray, bytes);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.sendRaw(bytes);
    // The connection still works, in order, once everything before it is handled.
    client.send("T.9>T sync");
    // The line is addressed to the client itself and so comes back to it. skipTo passes over the
    // answers some rows cause, such as the 2000 about Ghost, and the long limit leaves time for
    // the large rows.
    QVERIFY(client.skipTo("T.9>T sync", 30000));
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
    // The server must also still take new connections, not just serve the old one.
    LineClient another;
    QVERIFY(another.login(sim->port(), "U", keys));
    QCOMPARE(sim->process().state(), QProcess::Running);
}

void SimTest::lineLengthLimit()
{
    LineClient a;
    LineClient b;
    QVERIFY(a.login(sim->port(), "A", keys));
    QVERIFY(b.login(sim->port(), "B", keys));
    const QByteArray head = "A.1>B.1 ";
    // The head counts towards the limit: its 8 bytes and 3992 more make exactly 4000.
    const QByteArray longest = head + QByteArray(4000 - head.size(), 'y');
    a.send(longest);
    QCOMPARE(b.readLine(), longest);
    // One byte more is dropped, however it arrives.
    a.sendRaw(longest.left(2000));
    // The pause makes it likely that the two pieces arrive apart, so that the server has to add up
    // the length over several reads: 2000 bytes, then 2000 and the z, make 4001.
    QTest::qWait(50);
    a.send(longest.mid(2000) + 'z');
    a.send("A.1>B.1 after");
    // Neither the long line nor its tail may be delivered, and the line after it must arrive
    // whole.
    QCOMPARE(b.readLine(), "A.1>B.1 after");
    QVERIFY(sim->waitForOutput(outputLine("\\* ignored 127\\.0\\.0\\.1:\\d+ line over 4000 bytes"))
            > 0);
}

void SimTest::hugeReplyBeforeLogin()
{
    LineClient client;
    QVERIFY(client.connectTo(sim->port()));
    const int challenge = KeyFile::challengeNumber(client.readLine());
    client.sendRaw(QByteArray(2 << 20, 'k') + '\n');
    // The reply to the same challenge still counts: the overlong line is skipped and not taken as
    // a failed login.
    client.send("T " + KeyFile::keyAt(keys, challenge).toUtf8());
    QCOMPARE(client.readLine(30000), "Welcome T");
}

// Exit code 2 stands for a wrong command line and 1 for a file that cannot be used. Each row is
// wrong in one way, so that the message can come from that fault.
void SimTest::badStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString keyFile = keyPath;
    const QString emptyKeys = files.writeBeside("empty.key", " \n\t\n");
    const QString badConfig = files.writeBeside("bad.ini", "[X]\nType=CT09\nChannels=A\n");
    // Nothing is written under this name; the rows add an ending to it and expect the path in the
    // message.
    const QString missing = files.folder() + "/missing";

    QTest::newRow("unknown option") << QStringList { "--bogus" } << 2 << "Unknown option 'bogus'.";
    QTest::newRow("port without value")
        << QStringList { "--keys", keyFile, "--port" } << 2 << "Missing value after '--port'.";
    QTest::newRow("port not a number")
        << QStringList { "--keys", keyFile, "--port", "abc" } << 2 << "Port 'abc'";
    QTest::newRow("port beyond 65535")
        << QStringList { "--keys", keyFile, "--port", "70000" } << 2 << "Port '70000'";
    QTest::newRow("no key file") << QStringList { "--port", "0" } << 2 << "No key file given";
    QTest::newRow("stray argument")
        << QStringList { "--port", "0", "--keys", keyFile, "extra" } << 2 << "'extra'";
    QTest::newRow("seed not a number")
        << QStringList { "--port", "0", "--keys", keyFile, "--seed", "x" } << 2 << "Seed 'x'";
    QTest::newRow("key file missing")
        << QStringList { "--port", "0", "--keys", missing + ".key" } << 1 << missing + ".key: ";
    QTest::newRow("key file without keys")
        << QStringList { "--port", "0", "--keys", emptyKeys } << 1 << "holds no key";
    QTest::newRow("driver file missing")
        << QStringList { "--port", "0", "--keys", keyFile, "--config", missing + ".ini" } << 1
        << missing + ".ini: ";
    QTest::newRow("driver file wrong")
        << QStringList { "--port", "0", "--keys", keyFile, "--config", badConfig } << 1
        << "[X] Type: must be CT08 or 974";
}

void SimTest::badStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess process;
    process.start(program(), arguments);
    // A server that accepted the arguments would go on running, so the wait would time out and
    // fail the test.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.startsWith("kovra-sim: ") && error.contains(message), qPrintable(error));
    // Mistakes on the command line come with the usage.
    QCOMPARE(error.contains("Usage:"), exitCode == 2);
    // Messages belong on standard error; a failed start prints nothing on standard output.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void SimTest::portInUse()
{
    QTcpServer holder;
    // Takes a port the system picks and keeps it until the test ends, so the server's attempt is
    // sure to meet a port in use.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    QProcess process;
    process.start(program(), { "--port", port, "--keys", keyPath });
    QVERIFY(process.waitForFinished(10000));
    // The command line itself is right, so this is 1 and not the 2 of a usage error.
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.startsWith("kovra-sim: cannot listen on 127.0.0.1:" + port + ": "),
             qPrintable(error));
}

void SimTest::stopsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void SimTest::stopsOnSignal()
{
    QFETCH(int, signalNumber);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    // A count in progress must not hold the stop up.
    client.send("T.1>Ct CountStart");
    QVERIFY(sim->stop(signalNumber));
    // The server must catch the signal and leave by itself; a process ended by the signal would be
    // reported as a crash exit.
    QCOMPARE(sim->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim->process().exitCode(), 0);
    QVERIFY(client.waitForClosed());
    const QStringList output = sim->output();
    // The stop must be the last thing printed, with nothing after it from the open connection or
    // the running count.
    QVERIFY(QRegularExpression(outputLine("\\* stopped")).match(output.last()).hasMatch());
}

// Sockets and child processes need an event loop but no window, so the test also runs without a
// display.
QTEST_GUILESS_MAIN(SimTest)
#include "tst_sim.moc"
