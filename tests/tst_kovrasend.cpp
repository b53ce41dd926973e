#include "KovraRig.h"
#include "loopback/BoundedWait.h"

#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// The client's lines in the category "pelun.connection", counted through the message handler.
int connectionLines = 0;
QtMessageHandler nextHandler = nullptr;

void countConnectionLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "pelun.connection") == 0)
        ++connectionLines;
    nextHandler(type, context, text);
}

// What a panel and a blink timer send; whether the panel's line was taken.
bool sendSome(Kovra &kovra)
{
    kovra.SendToSystem(QString(), "_LevelAlert 1 4 9");
    return kovra.SendMessage("1", "d", "IsBusy", QString());
}

} // namespace

// Sending: from inside the client's own signals, and without a connection.
class KovraSendTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsFromInsideSlots();
    void sendsWithoutSocketDoNothing();
    void nothingBeforeTheLogin_data();
    void nothingBeforeTheLogin();
    void linesLeaveAndAreAcknowledgedAtOnce();
};

void KovraSendTest::sendsFromInsideSlots()
{
    KovraRig rig;
    QObject::connect(&rig.kovra, &Kovra::ConnectionIsReady,
                     [](Kovra *s) { s->SendToSystem(QString(), "flgon d"); });
    bool sentInSlot = false;
    QObject::connect(&rig.kovra, &Kovra::AnsIsBusy, [&](const SMsg &msg) {
        sentInSlot = rig.kovra.SendMessage("3", msg.sender + ".c", "GetValue", QString());
    });
    QVERIFY(rig.handshake());
    QCOMPARE(rig.peer.takeLine(), QByteArray("n>System flgon d\n"));
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 0\nx>n.3 Reset\n"),
             QByteArray("n.3>d.c GetValue\nn.3>x Er: Undefined Command\n"));
    QVERIFY(sentInSlot);
}

void KovraSendTest::sendsWithoutSocketDoNothing()
{
    KovraRig rig;
    SMsg msg;
    QString line("x>n.3 Reset");
    msg.Parse(line);
    QVERIFY(!rig.kovra.SendMessage("3", "d", "IsBusy", QString()));
    rig.kovra.SendToSystem("3", "flgon d");
    rig.kovra.SendAnswer(msg, "Er: Undefined Command");

    QVERIFY(rig.connect());
    rig.peer.send("0\n");
    QCOMPARE(rig.peer.takeLine(), QByteArray("n k0\n"));
    QCOMPARE(rig.peer.received(), QByteArray());
}

void KovraSendTest::nothingBeforeTheLogin_data()
{
    QTest::addColumn<bool>("loggedInBefore");
    QTest::newRow("first connection") << false;
    QTest::newRow("new connection after a login") << true;
}

// Lines sent in every phase before the confirmation: connecting, connected without the
// challenge, and the reply sent. Not one of them reaches the server, neither before the reply
// nor after it, and the client tells of them once per connection.
void KovraSendTest::nothingBeforeTheLogin()
{
    QFETCH(bool, loggedInBefore);
    KovraRig rig;
    if (loggedInBefore) {
        QVERIFY(rig.handshake());
        rig.peer.clearReceived();
        rig.kovra.ReConnect();
    } else {
        rig.kovra.ConnectToKovra();
    }
    nextHandler = qInstallMessageHandler(countConnectionLines);
    connectionLines = 0;
    const bool takenConnecting = sendSome(rig.kovra);
    const bool accepted = rig.peer.waitForClient();
    const bool connected = waitUntil(
        [&] { return rig.kovra.linkState() == Kovra::LinkState::AwaitingChallenge; }, 5000);
    const bool takenConnected = sendSome(rig.kovra);
    rig.peer.send("0\n");
    const QByteArray reply = rig.peer.takeLine();
    const bool takenReplied = sendSome(rig.kovra);
    const int linesBeforeLogin = connectionLines;
    qInstallMessageHandler(nextHandler);
    QVERIFY(accepted && connected);
    QVERIFY(!takenConnecting);
    QVERIFY(!takenConnected);
    QVERIFY(!takenReplied);
    QCOMPARE(reply, QByteArray("n k0\n"));
    QCOMPARE(linesBeforeLogin, 1);

    const int readyBefore = rig.events.count("ConnectionIsReady");
    rig.peer.send("ok\n");
    QVERIFY(waitUntil([&] { return rig.events.count("ConnectionIsReady") > readyBefore; }, 5000));
    QCOMPARE(rig.exchange(QByteArray()), QByteArray());
    QVERIFY(sendSome(rig.kovra));
    QCOMPARE(rig.peer.takeLine(), QByteArray("n>System _LevelAlert 1 4 9\n"));
    QCOMPARE(rig.peer.takeLine(), QByteArray("n.1>d IsBusy\n"));
}

// A server that holds its next write back until the last one is acknowledged must not wait
// for the client's delayed acknowledgement after a line that the client does not answer, nor
// the client's own line for the server's: the socket sends at once, and each read without an
// answer leaves the socket acknowledging at once.
void KovraSendTest::linesLeaveAndAreAcknowledgedAtOnce()
{
#ifndef TCP_QUICKACK
    QSKIP("no quick acknowledgements on this system");
#else
    KovraRig rig;
    QVERIFY(rig.handshake());
    auto *socket = rig.kovra.findChild<QTcpSocket *>();
    QVERIFY(socket);
    QCOMPARE(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    // Requests answered at once: the system then takes the connection for an interactive one
    // and delays its acknowledgements, to send them with the next answer.
    for (int round = 0; round < 3; ++round)
        QCOMPARE(rig.exchange("x>n.3 Reset\n"), QByteArray("n.3>x Er: Undefined Command\n"));
    rig.peer.send("d>n _ChangedIsBusy 1\n");
    QVERIFY(waitUntil([&] { return rig.events.contains("EvChangedIsBusy d>n _ChangedIsBusy 1"); },
                      5000));
    int quick = 0;
    socklen_t size = sizeof quick;
    QCOMPARE(getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &quick, &size),
             0);
    QCOMPARE(quick, 1);
#endif
}

QTEST_GUILESS_MAIN(KovraSendTest)
#include "tst_kovrasend.moc"
