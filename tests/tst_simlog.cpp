/*
 * Runs the simulator as a child process and checks its output, its error messages and its exit
 * codes. The routing tests send lines through a logged-in client and then wait for the matching
 * output, which arrives independently of the socket. The start tests launch a separate process
 * with bad arguments or a taken port and read its standard error after it ends. The signal test
 * stops the shared server while a client is still connected.
 */
#include "LineClient.h"
#include "SimTestCase.h"

#include <QTcpServer>
#include <QtTest>

#include <csignal>

// What the simulated server tells: a line of output for each line it routes, and the status
// and message of a start that fails or a stop by signal.
class SimLogTest : public SimTestCase
{
    Q_OBJECT

private slots:
    void outputShowsEachLineWithItsNode();
    void outputCannotCarryControlCharacters();

    void badStart_data();
    void badStart();
    void portInUse();
    void stopsOnSignal_data();
    void stopsOnSignal();
};

void SimLogTest::outputShowsEachLineWithItsNode()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    const QList<QByteArray> lines { "Pelun.M1>System flgon Ct",
                                    "Pelun.M1>Ct IsBusy",
                                    "Pelun.M1>Ct CountStart",
                                    "Pelun.M1>Ct.A GetValue",
                                    "Pelun>System _LevelAlert M1 2 7.5",
                                    "Pelun.1>Ghost x" };
    // The node is the receiver without its channel, so the line to Ct.A is listed under Ct. Ghost
    // is no driver, yet its line is shown too.
    const QStringList nodes { "System", "Ct", "Ct", "Ct", "System", "Ghost" };
    for (const QByteArray &line : lines)
        client.send(line);
    int at = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString expected = nodes.at(i) + " < " + QRegularExpression::escape(lines.at(i));
        // Searching on from the last match makes the order count as well: a line printed too early
        // is not found. The pattern is a regular expression, hence the escaping of the sent text
        // above.
        at = sim->waitForOutput(outputLine(expected), at + 1);
        QVERIFY2(at > 0, qPrintable(expected));
    }
    client.socket().disconnectFromHost();
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected 127\\.0\\.0\\.1:\\d+ Pelun"), at) > 0);
}

void SimLogTest::outputCannotCarryControlCharacters()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    // Sends a real escape sequence, which would clear a terminal, and a bell. The space after \x07
    // is needed: the b of "bell" is a hex digit and would become part of the escape.
    client.send("T.1>Ghost \x1b[2J\x07 bell");
    QVERIFY(client.readLine().startsWith("Ghost>T.1 @"));
    // The output must show each control byte as four visible characters, a backslash, x and two
    // hex digits.
    QVERIFY(sim->waitForOutput(outputLine("Ghost < T\\.1>Ghost \\\\x1b\\[2J\\\\x07 bell")) > 0);
    QVERIFY(!sim->output().join('\n').contains(QChar(0x1b)));
}

// Exit code 2 stands for a mistake in the arguments themselves, 1 for arguments that are well
// formed but name a file that is missing or unusable.
void SimLogTest::badStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString keyFile = keyPath;
    // The file exists but holds only white space, so it can be read and still yields no key.
    const QString emptyKeys = files.writeBeside("empty.key", " \n\t\n");
    const QString badConfig = files.writeBeside("bad.ini", "[X]\nType=CT09\nChannels=A\n");
    const QString missing = files.folder() + "/missing";

    QTest::newRow("unknown option") << QStringList { "--bogus" } << 2 << "Unknown option 'bogus'.";
    QTest::newRow("port without value")
        << QStringList { "--keys", keyFile, "--port" } << 2 << "Missing value after '--port'.";
    QTest::newRow("port not a number")
        << QStringList { "--keys", keyFile, "--port", "abc" } << 2 << "Port 'abc'";
    // Port numbers have 16 bits, so 70000 is a number but not a port.
    QTest::newRow("port beyond 65535")
        << QStringList { "--keys", keyFile, "--port", "70000" } << 2 << "Port '70000'";
    QTest::newRow("no key file") << QStringList { "--port", "0" } << 2 << "No key file given";
    QTest::newRow("stray argument")
        << QStringList { "--port", "0", "--keys", keyFile, "extra" } << 2 << "'extra'";
    QTest::newRow("seed not a number")
        << QStringList { "--port", "0", "--keys", keyFile, "--seed", "x" } << 2 << "Seed 'x'";
    QTest::newRow("speed below 1")
        << QStringList { "--port", "0", "--keys", keyFile, "--speed", "0.5" } << 2 << "Speed '0.5'";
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

void SimLogTest::badStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess process;
    process.start(program(), arguments);
    QVERIFY(process.waitForFinished(10000));
    // Checked before the exit code, which means nothing if the process crashed.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.startsWith("kovra-sim: ") && error.contains(message), qPrintable(error));
    // Mistakes on the command line come with the usage.
    QCOMPARE(error.contains("Usage:"), exitCode == 2);
    // Errors go to standard error alone, so whoever reads the output sees no line from a failed
    // start.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void SimLogTest::portInUse()
{
    // Listening on port 0 lets the system pick a free port. The holder must live until the process
    // has ended, or the port would be free again.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    QProcess process;
    process.start(program(), { "--port", port, "--keys", keyPath });
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.startsWith("kovra-sim: cannot listen on 127.0.0.1:" + port + ": "),
             qPrintable(error));
}

void SimLogTest::stopsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void SimLogTest::stopsOnSignal()
{
    QFETCH(int, signalNumber);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    // A count in progress must not hold the stop up.
    client.send("T.1>Ct CountStart");
    QVERIFY(sim->stop(signalNumber));
    // A process killed by the signal would be reported as CrashExit, so NormalExit with code 0
    // shows that the server handled the signal and ended by itself.
    QCOMPARE(sim->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim->process().exitCode(), 0);
    QVERIFY(client.waitForClosed());
    // Read after the process has ended, so the last entry is its final line.
    const QStringList output = sim->output();
    QVERIFY(QRegularExpression(outputLine("\\* stopped")).match(output.last()).hasMatch());
}

// QProcess and the sockets rely on the QCoreApplication made here.
QTEST_GUILESS_MAIN(SimLogTest)
#include "tst_simlog.moc"
