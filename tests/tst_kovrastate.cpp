#include "KovraRig.h"
#include "client/Kovra.h"
#include "clock/ManualClock.h"
#include "loopback/BoundedWait.h"
#include "loopback/LoopbackPeer.h"

#include <QTemporaryDir>
#include <QtTest>

// The client's own account of its connection: the states it goes through and the reason it
// gives for each loss, against a loopback peer that plays the server.
class KovraStateTest : public QObject
{
    Q_OBJECT

private slots:
    void statesOfOneConnection();
    void lossReasons_data();
    void lossReasons();
    void refusedConnection();
    void challengeThatIsNoNumber_data();
    void challengeThatIsNoNumber();
    void serverNotReading();
    void reConnectWithUnsentBytesReportsDisconnected();
    void otherAnswersAreEmitted();
};

namespace {

using State = Kovra::LinkState;

// A client named "n" on a key file of its own and on a test's clock, with its states and
// losses logged in order.
class Rig
{
public:
    explicit Rig(const QString &port)
    {
        setUpTestClient(kovra, dir, port);
        kovra.setClock(&clock);
        QObject::connect(&kovra, &Kovra::LinkStateChanged,
                         [this](State state, const QString &reason) {
                             states << state;
                             reasons << reason;
                         });
        QObject::connect(&kovra, &Kovra::Disconnected, [this] { events << "Disconnected"; });
        QObject::connect(&kovra, &Kovra::ReConnected, [this] { events << "ReConnected"; });
    }

    bool waitForState(State state, int timeoutMs = 5000)
    {
        return waitUntil([&] { return !states.isEmpty() && states.last() == state; }, timeoutMs);
    }

    // Challenge 0 and the reply to it; the confirmation when asked.
    bool handshake(LoopbackPeer &peer, bool confirm)
    {
        // Stops at the first step that fails and returns false, which the caller has to check.
        kovra.ConnectToKovra();
        if (!peer.waitForClient())
            return false;
        peer.send("0\n");
        if (peer.takeLine() != "n k0\n")
            return false;
        // The client has sent its key here but reports no new state for it; LoggedIn comes only
        // with the confirmation.
        if (!confirm)
            return true;
        peer.send("Welcome\n");
        return waitForState(State::LoggedIn);
    }

    ManualClock clock;
    // Declared before the client, so the directory that holds the key file is removed only after
    // the client is gone.
    QTemporaryDir dir;
    Kovra kovra;
    QList<State> states;
    QStringList reasons;
    QStringList events;
};

} // namespace

void KovraStateTest::statesOfOneConnection()
{
    LoopbackPeer peer;
    Rig rig(peer.portText());
    QCOMPARE(rig.kovra.linkState(), State::Idle);
    QVERIFY(rig.handshake(peer, true));
    // Sending the reply adds no entry between AwaitingChallenge and LoggedIn.
    QCOMPARE(rig.states,
             (QList<State> { State::Connecting, State::AwaitingChallenge, State::LoggedIn }));
    QCOMPARE(rig.kovra.serverAddress(), QStringLiteral("127.0.0.1:") + peer.portText());
    peer.closeConnection();
    QVERIFY(rig.waitForState(State::Lost));
    QCOMPARE(rig.states.size(), 4);
    QCOMPARE(rig.kovra.linkState(), State::Lost);
    // No state is told twice, and the loss alone has a reason.
    QCOMPARE(rig.reasons.mid(0, 3), QStringList({ QString(), QString(), QString() }));
    QVERIFY(!rig.reasons.last().isEmpty());
}

void KovraStateTest::lossReasons_data()
{
    QTest::addColumn<bool>("challenge");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<QByteArray>("lines"); // sent after the confirmation
    QTest::addColumn<QString>("reason");
    const QString refusedLogin = QStringLiteral(
        "closed right after the handshake: a wrong key, or the node name 'n' already logged in");
    QTest::newRow("before the challenge")
        << false << false << 0 << QByteArray() << "closed by the server";
    QTest::newRow("after the reply, unconfirmed")
        << true << false << 0 << QByteArray() << refusedLogin;
    QTest::newRow("at once after the confirmation")
        << true << true << 0 << QByteArray() << refusedLogin;
    // The server took the key: it talks.
    QTest::newRow("at once after a line")
        << true << true << 0 << QByteArray("d>n.3 @IsBusy 0\n") << "closed by the server";
    QTest::newRow("at once after half a line")
        << true << true << 0 << QByteArray("d>n.3 @IsB") << refusedLogin;
    // A close within a second of the confirmation reads as a refusal, one after it does not.
    QTest::newRow("a second after the confirmation")
        << true << true << 1000 << QByteArray() << refusedLogin;
    QTest::newRow("after a while logged in")
        << true << true << 1001 << QByteArray() << "closed by the server";
}

void KovraStateTest::lossReasons()
{
    QFETCH(bool, challenge);
    QFETCH(bool, confirm);
    QFETCH(int, heldMs);
    QFETCH(QByteArray, lines);
    LoopbackPeer peer;
    Rig rig(peer.portText());
    if (challenge) {
        QVERIFY(rig.handshake(peer, confirm));
    } else {
        rig.kovra.ConnectToKovra();
        QVERIFY(peer.waitForClient());
        QVERIFY(rig.waitForState(State::AwaitingChallenge));
    }
    if (!lines.isEmpty())
        QVERIFY(peer.sendWhole(lines));
    rig.clock.advance(heldMs);
    peer.closeConnection();
    QVERIFY(rig.waitForState(State::Lost));
    QTEST(rig.reasons.last(), "reason");
    QCOMPARE(rig.states.count(State::Lost), 1);
}

void KovraStateTest::refusedConnection()
{
    quint16 port = 0;
    {
        // The inner block destroys the server, which frees the port again, so the connection
        // attempt below meets no listener.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    Rig rig(QString::number(port));
    rig.kovra.ConnectToKovra();
    QVERIFY(rig.waitForState(State::Lost));
    // The attempt goes from Connecting straight to Lost, as AwaitingChallenge needs an established
    // connection.
    QCOMPARE(rig.states, (QList<State> { State::Connecting, State::Lost }));
    QCOMPARE(rig.reasons.last(), QStringLiteral("refused"));
}

void KovraStateTest::challengeThatIsNoNumber_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("told");
    // Blanks and the CR are ignored, so this is a number and nothing is told.
    QTest::newRow("a number") << QByteArray(" 7 \r\n") << QByteArray("n k1\n") << QStringList();
    QTest::newRow("a word") << QByteArray("abc\n") << QByteArray("n k0\n") << QStringList { "abc" };
    QTest::newRow("an empty line")
        << QByteArray("\n") << QByteArray("n k0\n") << QStringList { "" };
}

// The wire stays as it is, with key 0 for what is no number; the client tells of it.
void KovraStateTest::challengeThatIsNoNumber()
{
    QFETCH(QByteArray, challenge);
    LoopbackPeer peer;
    Rig rig(peer.portText());
    QStringList told;
    QObject::connect(&rig.kovra, &Kovra::ChallengeNotANumber,
                     [&told](const QString &line) { told << line; });
    rig.kovra.ConnectToKovra();
    QVERIFY(peer.waitForClient());
    peer.send(challenge);
    // Waiting for the reply line runs the event loop, so the challenge has been handled by the
    // time the list is compared.
    QTEST(peer.takeLine(), "reply");
    QTEST(told, "told");
}

// A server that stops reading: the client's lines pile up unsent until the limit, and then the
// connection is dropped instead of growing further.
void KovraStateTest::serverNotReading()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Rig rig(QString::number(server.serverPort()));
    rig.kovra.ConnectToKovra();
    QVERIFY(waitUntil([&] { return server.hasPendingConnections(); }, 5000));
    std::unique_ptr<QTcpSocket> stuck(server.nextPendingConnection());
    stuck->setReadBufferSize(1);
    stuck->write("0\n");
    QVERIFY(rig.waitForState(State::AwaitingChallenge));
    QTest::qWait(100);
    stuck->write("Welcome\n");
    QVERIFY(rig.waitForState(State::LoggedIn));

    const QString params(64 * 1024, QLatin1Char('x'));
    constexpr int mostSends = 1024; // 64 MiB, far beyond any system's socket buffers
    int sends = 0;
    bool taken = true;
    while (taken && sends < mostSends) {
        taken = rig.kovra.SendMessage(QStringLiteral("1"), QStringLiteral("d"),
                                      QStringLiteral("Fill"), params);
        ++sends;
    }
    // The send that dropped the connection threw its own line away with the rest.
    QVERIFY(!taken);
    QCOMPARE(rig.kovra.linkState(), State::Lost);
    QCOMPARE(rig.reasons.last(), QStringLiteral("server not reading"));
    QCOMPARE(rig.events, QStringList { "Disconnected" });
    // Once dropped, further sends go nowhere, and say so.
    QVERIFY(!rig.kovra.SendMessage(QStringLiteral("1"), QStringLiteral("d"), QStringLiteral("Fill"),
                                   params));
    QCOMPARE(rig.states.count(State::Lost), 1);
}

// A QTcpSocket asked to disconnect with unsent bytes first tries to write them and signals the end
// later. ReConnect must report the loss at once all the same, before ReConnected.
void KovraStateTest::reConnectWithUnsentBytesReportsDisconnected()
{
    LoopbackPeer peer;
    Rig rig(peer.portText());
    QVERIFY(rig.handshake(peer, true));
    // Written lines leave only once the event loop runs: these are still in the socket.
    rig.kovra.SendMessage(QStringLiteral("1"), QStringLiteral("d"), QStringLiteral("Fill"),
                          QString(100000, QLatin1Char('x')));
    rig.kovra.ReConnect();
    QCOMPARE(rig.events, QStringList({ "Disconnected", "ReConnected" }));
    // The first three entries are the login, so mid(3) leaves what ReConnect added: the loss, then
    // the new attempt.
    QCOMPARE(rig.states.mid(3), (QList<State> { State::Lost, State::Connecting }));
    QVERIFY(peer.waitForClient());
}

void KovraStateTest::otherAnswersAreEmitted()
{
    LoopbackPeer peer;
    Rig rig(peer.portText());
    QStringList others;
    QObject::connect(&rig.kovra, &Kovra::AnsOther, [&](const SMsg &msg) { others << msg.line; });
    QVERIFY(rig.handshake(peer, true));
    peer.send("d>n.3 @SetTimerPreset Er: Bad preset\nd>n.3 @IsBusy 0\nd.c>n.3 @GetValue 1\n"
              "d>n.3 @Reset\n");
    QVERIFY(waitUntil([&] { return others.size() == 2; }, 5000));
    QCOMPARE(others, QStringList({ "d>n.3 @SetTimerPreset Er: Bad preset", "d>n.3 @Reset" }));
}

QTEST_MAIN(KovraStateTest)
#include "tst_kovrastate.moc"
