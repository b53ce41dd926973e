/*
 * Starts from a running server process and talks to it over local sockets, so login, routing and
 * the server's log are tested together. A client reads the challenge, answers with its name and
 * the key that the challenge selects, and after the Welcome sends lines of the form
 * sender>receiver command. Each readLine must return exactly the next line, so an unwanted line
 * from the server fails the following comparison. What a client cannot see, such as why it was
 * refused or when its name became free, is taken from the server's output.
 */
#include "LineClient.h"
#include "SimTestCase.h"
#include "client/KeyFile.h"

#include <QtTest>

// The simulated server lets clients in and routes their lines: the real process on a port
// it picked, and raw clients that speak its lines.
class SimRoutingTest : public SimTestCase
{
    Q_OBJECT

private slots:
    void handshake_data();
    void handshake();
    void linesSentWithTheReplyAreRouted();
    void nameIsTakenWhileConnected();

    void routesBetweenClients();
    void unknownNodeIsAnswered();
    void busyEventsGoToRegisteredNodes();
    void registrationEndsWithTheConnection();

    void hostileInput_data();
    void hostileInput();
    void lineLengthLimit();
    void hugeReplyBeforeLogin();
};

// In replyFormat %1 stands for the name and %2 for the key, so a row can leave out the key or add
// blanks. The reason is what the server must log, and it is empty for accepted rows.
void SimRoutingTest::handshake_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keyShift"); // which key relative to the one the challenge selects
    QTest::addColumn<QString>("replyFormat");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");

    QTest::newRow("right key") << "T" << 0 << "%1 %2" << true << "";
    QTest::newRow("blanks and CR around the reply") << "T" << 0 << "  %1 \t %2 \r" << true << "";
    // A real key from the same key file, but the one next to the key the challenge asked for.
    QTest::newRow("key of another challenge") << "T" << 1 << "%1 %2" << false << "wrong key for T";
    QTest::newRow("no key") << "T" << 0 << "%1" << false << "wrong key for T";
    QTest::newRow("no name") << "" << 0 << "%1" << false << "no name given";
    QTest::newRow("name of System")
        << "System" << 0 << "%1 %2" << false << "name System belongs to a node of the server";
    QTest::newRow("name of a driver")
        << "Ct" << 0 << "%1 %2" << false << "name Ct belongs to a node of the server";
    // The part after a point is read as the sub of an address, so a.b would mean the sub b of a
    // node a.
    QTest::newRow("name with a point")
        << "a.b" << 0 << "%1 %2" << false << "name a.b cannot be addressed";
}

void SimRoutingTest::handshake()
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
    const QString key = KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge) + keyShift);
    // Replacing the marks one by one also suits the rows without %2, where QString::arg would warn
    // about a missing mark.
    client.send(QString(replyFormat).replace("%1", name).replace("%2", key).toUtf8());

    if (accepted) {
        QCOMPARE(client.readLine(), "Welcome " + name.toUtf8());
        QVERIFY(sim->waitForOutput(outputLine("\\* accepted 127\\.0\\.0\\.1:\\d+ " + name)) > 0);
        return;
    }
    QVERIFY(client.waitForClosed());
    // A refused client is cut off without a word; the reason appears only in the server's output.
    QCOMPARE(client.socket().readAll(), QByteArray());
    QVERIFY(sim->waitForOutput(outputLine("\\* refused 127\\.0\\.0\\.1:\\d+ "
                                          + QRegularExpression::escape(reason)))
            > 0);
    // The right key must not leak into the log. The wait above makes sure that the refusal has
    // already been written when the output is searched.
    QVERIFY(!sim->output().join('\n').contains(key));
}

// The login reply and a first message arrive in one write. The server must take the first line as
// the reply and then route the rest instead of losing it.
void SimRoutingTest::linesSentWithTheReplyAreRouted()
{
    LineClient client;
    QVERIFY(client.connectTo(sim->port()));
    const int challenge = KeyFile::challengeNumber(client.readLine());
    client.sendRaw("T " + KeyFile::keyAt(keys, challenge).toUtf8() + "\nT.1>Ct IsBusy\n");
    QCOMPARE(client.readLine(), "Welcome T");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
}

void SimRoutingTest::nameIsTakenWhileConnected()
{
    // Held by pointer so that the connection can be closed in the middle of the test.
    auto first = std::make_unique<LineClient>();
    QVERIFY(first->login(sim->port(), "T", keys));

    LineClient second;
    QVERIFY(!second.login(sim->port(), "T", keys));
    QVERIFY(second.waitForClosed());
    QVERIFY(sim->waitForOutput(outputLine("\\* refused \\S+ T is already connected")) > 0);
    // The refused attempt with the same name must not have disturbed the connection that owns it.
    first->send("T.1>Ct IsBusy");
    QCOMPARE(first->readLine(), "Ct>T.1 @IsBusy 0");

    first.reset();
    // The name becomes free only when the server has noticed the closed connection, so a login
    // before this line could still be refused.
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected 127\\.0\\.0\\.1:\\d+ T")) > 0);
    LineClient third;
    QVERIFY(third.login(sim->port(), "T", keys));
}

void SimRoutingTest::routesBetweenClients()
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
    a.send("A>B EmitAlertLevel");
    QCOMPARE(b.readLine(), "A>B EmitAlertLevel");
}

// The server answers in place of the missing node: the addresses are swapped, the command comes
// back with @ in front, and the error names the node without its sub.
void SimRoutingTest::unknownNodeIsAnswered()
{
    LineClient client;
    QVERIFY(client.login(sim->port(), "Pelun", keys));
    client.send("Pelun.3>Ghost.1 GetValue");
    QCOMPARE(client.readLine(), "Ghost.1>Pelun.3 @GetValue Er: Unknown node Ghost");
}

void SimRoutingTest::busyEventsGoToRegisteredNodes()
{
    LineClient watcher;
    LineClient other;
    QVERIFY(watcher.login(sim->port(), "W", keys));
    QVERIFY(other.login(sim->port(), "O", keys));

    // A second registration must not double the events.
    watcher.send("W.1>System flgon Ct");
    watcher.send("W.2>System flgon Ct");
    // 200000 microseconds let the count end by itself after 0.2 s, which causes the second event
    // without a stop command.
    watcher.send("W.1>Ct SetTimerPreset 200000");
    watcher.send("W.1>Ct CountStart");
    watcher.send("W.1>Ct IsBusy");
    // The event is addressed to the node W without a sub. As both W.1 and W.2 asked for it, a
    // doubled event would turn up here in place of the answer to IsBusy.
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
    // An event from Ct would have been sent before this answer and would be read first.
    QCOMPARE(other.readLine(), "Ct>O.1 @IsBusy 1");
}

void SimRoutingTest::registrationEndsWithTheConnection()
{
    {
        LineClient first;
        QVERIFY(first.login(sim->port(), "W", keys));
        first.send("W.1>System flgon Ct");
        // The answer proves that the registration before it was handled, since the lines of a
        // client are taken in order. Without it the connection might close too early for the test
        // to mean anything.
        first.send("W.1>Ct IsBusy");
        QCOMPARE(first.readLine(), "Ct>W.1 @IsBusy 0");
    }
    QVERIFY(sim->waitForOutput(outputLine("\\* disconnected \\S+ W")) > 0);
    LineClient again;
    QVERIFY(again.login(sim->port(), "W", keys));
    again.send("W.1>Ct CountStart");
    again.send("W.1>Ct IsBusy");
    // Had the old registration survived under the same name, the first line here would be
    // _ChangedIsBusy 1.
    QCOMPARE(again.readLine(), "Ct>W.1 @IsBusy 1");
}

void SimRoutingTest::hostileInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty and blank lines") << QByteArray("\n\n   \n\t\r\n");
    static const char zeros[] = "\0\0\0\n\0T.1>Ghost x\nT.1>\0\n";
    // The size is given because the text holds zero bytes, at which a plain C string would end;
    // one is taken off for the zero that the compiler adds.
    QTest::newRow("zero bytes") << QByteArray(zeros, sizeof zeros - 1);
    QTest::newRow("no address") << QByteArray("hello world\n");
    QTest::newRow("addresses without parts") << QByteArray(">\na>\n>b c\na> b\n>>> >\n");
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe>\xc3 x\nT.1>\xc3\x28 y\n");
    QTest::newRow("long line") << QByteArray(100000, 'x') + '\n';
    QTest::newRow("megabytes without a newline") << QByteArray(4 << 20, '>') + '\n';
    QTest::newRow("burst of malformed lines") << QByteArray("x\n").repeated(20000);
    // Each of these lines is answered with an error, so 2000 answers lie before the sync line, and
    // the test has to skip them.
    QTest::newRow("burst to an unknown node") << QByteArray("T.1>Ghost x\n").repeated(2000);
}

void SimRoutingTest::hostileInput()
{
    QFETCH(QByteArray, bytes);
    LineClient client;
    QVERIFY(client.login(sim->port(), "T", keys));
    client.sendRaw(bytes);
    // The connection still works, in order, once everything before it is handled.
    client.send("T.9>T sync");
    QVERIFY(client.skipTo("T.9>T sync", 30000));
    client.send("T.1>Ct IsBusy");
    QCOMPARE(client.readLine(), "Ct>T.1 @IsBusy 0");
    LineClient another;
    QVERIFY(another.login(sim->port(), "U", keys));
    QCOMPARE(sim->process().state(), QProcess::Running);
}

void SimRoutingTest::lineLengthLimit()
{
    LineClient a;
    LineClient b;
    QVERIFY(a.login(sim->port(), "A", keys));
    QVERIFY(b.login(sim->port(), "B", keys));
    const QByteArray head = "A.1>B.1 ";
    // Filled up to 4000 bytes in all, address included and newline not, which is the longest line
    // that is still passed on.
    const QByteArray longest = head + QByteArray(4000 - head.size(), 'y');
    a.send(longest);
    QCOMPARE(b.readLine(), longest);
    // One byte more is dropped, however it arrives.
    a.sendRaw(longest.left(2000));
    // Gives the first half time to arrive alone, so the limit has to hold across separate reads.
    QTest::qWait(50);
    a.send(longest.mid(2000) + 'z');
    a.send("A.1>B.1 after");
    // Neither the long line nor a cut-off part of it may reach the other client before this one.
    QCOMPARE(b.readLine(), "A.1>B.1 after");
    QVERIFY(sim->waitForOutput(outputLine("\\* ignored 127\\.0\\.0\\.1:\\d+ line over 4000 bytes"))
            > 0);
}

void SimRoutingTest::hugeReplyBeforeLogin()
{
    LineClient client;
    QVERIFY(client.connectTo(sim->port()));
    const int challenge = KeyFile::challengeNumber(client.readLine());
    // A line of 2 MiB before login is dropped and not taken as a wrong reply, so the same
    // challenge can still be answered afterwards.
    client.sendRaw(QByteArray(2 << 20, 'k') + '\n');
    client.send("T " + KeyFile::keyAt(keys, challenge).toUtf8());
    QCOMPARE(client.readLine(30000), "Welcome T");
}

// Sockets and the server process need an event loop but no display.
QTEST_GUILESS_MAIN(SimRoutingTest)
#include "tst_simrouting.moc"
