/*
 * Takes a client through connecting, challenge, key reply and confirmation, and then through loss
 * and reconnection. The rig's peer plays the server step by step: it sends the challenge, reads
 * the reply made of n and the chosen key, and sends the confirmation, after which received lines
 * count as messages. rig.events records the signals in order, so comparing the whole list also
 * shows that nothing else was emitted. A new connection goes through the same handshake from the
 * start.
 */
#include "KovraRig.h"
#include "loopback/BoundedWait.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

// Kept at file level because a Qt message handler is a plain function pointer and cannot carry
// state. keyOnlyOnTheWire empties the list before it installs the handler.
QStringList loggedMessages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    loggedMessages << text;
}

} // namespace

// Connecting: the challenge and its reply, the confirmation, and connections that end and
// begin again.
class KovraHandshakeTest : public QObject
{
    Q_OBJECT

private slots:
    void challengeReply_data();
    void challengeReply();
    void confirmation_data();
    void confirmation();
    void clientPointerCrossesQueuedConnections();

    void portOutsideRangeConnectsNowhere_data();
    void portOutsideRangeConnectsNowhere();
    void connectOnlyOnceUntilReConnect();
    void reConnectBeforeAnyConnection();
    void reConnectConnectedClient();
    void lossIsReportedAndNotRetried();
    void destroyingConnectedClientReportsNothing();
    void supervisorReconnects_data();
    void supervisorReconnects();
    void reConnectFromMessageSlotStopsOldReading();

    void keyOnlyOnTheWire();
};

void KovraHandshakeTest::challengeReply_data()
{
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<QByteArrayList>("challenge");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray three("k0 k1\nk2\n");
    QTest::newRow("7 of three keys on two lines")
        << three << QByteArrayList { "7\n" } << QByteArray("n k1\n");
    QTest::newRow("blanks and CR around the number")
        << three << QByteArrayList { " 7 \r\n" } << QByteArray("n k1\n");
    QTest::newRow("not a number takes the first key")
        << three << QByteArrayList { "abc\n" } << QByteArray("n k0\n");
    QTest::newRow("negative stays within the list")
        << three << QByteArrayList { "-1\n" } << QByteArray("n k2\n");
    // Without keys there is still a reply: n and a blank with nothing behind it.
    QTest::newRow("empty key file")
        << QByteArray() << QByteArrayList { "4\n" } << QByteArray("n \n");
    QTest::newRow("tabs and blank lines in the key file")
        << QByteArray("\n\tk0   k1\n\n  k2\t\n\n") << QByteArrayList { "5\n" }
        << QByteArray("n k2\n");
    // The digits join to 11, and 11 % 3 is 2, which picks k2. Answering after the first read would
    // have used 1 and given k1.
    QTest::newRow("number split across reads")
        << three << QByteArrayList { "1", "1\n" } << QByteArray("n k2\n");
    QTest::newRow("newline in a read of its own")
        << three << QByteArrayList { "4", "\n" } << QByteArray("n k1\n");
}

void KovraHandshakeTest::challengeReply()
{
    QFETCH(QByteArray, keyFile);
    QFETCH(QByteArrayList, challenge);
    KovraRig rig(keyFile);
    QVERIFY(rig.connect());
    for (int i = 0; i + 1 < challenge.size(); ++i) {
        rig.peer.send(challenge.at(i));
        // No byte may leave the client before the newline is in, however much of the number it
        // already has.
        QVERIFY2(!rig.peer.waitForReceived(1, 200), "replied before the challenge line ended");
    }
    rig.peer.send(challenge.last());
    QTEST(rig.peer.takeLine(), "reply");
    // Exactly one line goes out, and no signal comes with it: ConnectionIsReady has to wait for
    // the server's confirmation.
    QCOMPARE(rig.peer.received(), QByteArray());
    QVERIFY(rig.events.isEmpty());
}

void KovraHandshakeTest::confirmation_data()
{
    QTest::addColumn<QByteArrayList>("afterReply");
    QTest::addColumn<QStringList>("events");
    const QString ready("ConnectionIsReady");
    const QString busy("AnsIsBusy d>n.3 @IsBusy 0");
    QTest::newRow("confirmation, messages later")
        << QByteArrayList { "ok\n", "d>n.3 @IsBusy 0\n" } << QStringList { ready, busy };
    QTest::newRow("messages in the same read as the confirmation")
        << QByteArrayList { "ok\nd>n.3 @IsBusy 0\nd.c>n.3 @GetValue 7\n" }
        << QStringList { ready, busy, "AnsGetValue d.c>n.3 @GetValue 7" };
    // ConnectionIsReady is due as soon as the o arrives, since confirmation() waits for it before
    // sending the rest. The k still belongs to the confirmation and is skipped up to its newline.
    QTest::newRow("confirmation's newline in a later read")
        << QByteArrayList { "o", "k\nd>n.3 @IsBusy 0\n" } << QStringList { ready, busy };
    // The first line after the reply is the confirmation whatever it says, so no AskEmitAlertLevel
    // is expected.
    QTest::newRow("confirmation that reads like a message")
        << QByteArrayList { "x>n.3 EmitAlertLevel\nd>n.3 @IsBusy 0\n" }
        << QStringList { ready, busy };
    // As a message, 5000 bytes would be dropped for their length, yet here the line still counts
    // as the confirmation.
    QTest::newRow("confirmation over the line limit")
        << QByteArrayList { QByteArray(5000, 'c') + "\nd>n.3 @IsBusy 0\n" }
        << QStringList { ready, busy };
}

void KovraHandshakeTest::confirmation()
{
    QFETCH(QByteArrayList, afterReply);
    KovraRig rig;
    QVERIFY(rig.connect());
    rig.peer.send("0\n");
    QCOMPARE(rig.peer.takeLine(), QByteArray("n k0\n"));

    rig.peer.send(afterReply.first());
    QVERIFY(waitUntil([&] { return rig.events.value(0) == QString("ConnectionIsReady"); }, 5000));
    for (int i = 1; i < afterReply.size(); ++i) {
        QTest::qWait(50);
        rig.peer.send(afterReply.at(i));
    }
    QCOMPARE(rig.exchange(QByteArray()), QByteArray());
    QTEST(rig.events, "events");
}

void KovraHandshakeTest::clientPointerCrossesQueuedConnections()
{
    KovraRig rig;
    SignatureReceiver receiver;
    // A queued signal is delivered from the event loop, so the pointer may arrive only after
    // handshake() has returned and is polled for below.
    QVERIFY(QObject::connect(&rig.kovra, "2ConnectionIsReady(Kovra*)", &receiver,
                             "1kovraIsReady(Kovra*)", Qt::QueuedConnection));
    QVERIFY(rig.handshake());
    QTRY_COMPARE(receiver.readyFrom, &rig.kovra);
}

// With the peer on port 40000, the rows ask for 40000, 105536 and -25536. Cut to 16 bits all three
// are 40000, so a client that narrowed the number without checking its range would reach the peer.
void KovraHandshakeTest::portOutsideRangeConnectsNowhere_data()
{
    QTest::addColumn<qint64>("turns"); // whole turns of 65536 added to the peer's port
    QTest::addColumn<bool>("connects");
    QTest::newRow("the port itself") << qint64(0) << true;
    QTest::newRow("one turn above") << qint64(1) << false;
    QTest::newRow("one turn below") << qint64(-1) << false;
}

void KovraHandshakeTest::portOutsideRangeConnectsNowhere()
{
    QFETCH(qint64, turns);
    QFETCH(bool, connects);
    KovraRig rig;
    rig.kovra.SetUp("127.0.0.1", QString::number(rig.peer.port() + turns * 65536), "n",
                    rig.keyBase());
    rig.kovra.ConnectToKovra();
    if (connects) {
        QVERIFY(rig.peer.waitForClient());
        return;
    }
    // The attempt ends without reaching the peer.
    QVERIFY(waitUntil([&] { return rig.kovra.linkState() == Kovra::LinkState::Lost; }, 5000));
    QVERIFY(!rig.peer.connectionPending());
}

void KovraHandshakeTest::connectOnlyOnceUntilReConnect()
{
    KovraRig rig;
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Once the server is closed nothing listens there,
    // so a connection to it is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusingPort = QString::number(closed.serverPort());
    closed.close();

    rig.kovra.SetUp("127.0.0.1", refusingPort, "n", rig.keyBase());
    rig.kovra.ConnectToKovra();
    rig.kovra.ConnectToKovra();
    QVERIFY(waitUntil([&] { return rig.kovra.linkState() == Kovra::LinkState::Lost; }, 5000));
    // The settings now point at the listening peer, so a further attempt would get through.
    // ConnectToKovra still does nothing after a failed one; ReConnect opens the next connection,
    // and it uses the new port.
    rig.kovra.SetUp("127.0.0.1", rig.peer.portText(), "n", rig.keyBase());
    // An attempt would set the client connecting at once.
    rig.kovra.ConnectToKovra();
    QCOMPARE(rig.kovra.linkState(), Kovra::LinkState::Lost);
    QVERIFY2(!rig.peer.connectionPending(), "connected again after a failed attempt");

    rig.kovra.ReConnect();
    QVERIFY(rig.peer.waitForClient());
    rig.kovra.ConnectToKovra();
    QVERIFY(rig.completeHandshake());
    rig.kovra.ConnectToKovra();
    QVERIFY(!rig.peer.connectionPending(200));
    // No Disconnected appears, as the refused attempt never became a connection.
    QCOMPARE(rig.events, (QStringList { "ReConnected", "ConnectionIsReady" }));
}

void KovraHandshakeTest::reConnectBeforeAnyConnection()
{
    KovraRig rig;
    // ReConnected is emitted even without a socket to replace, but nothing is opened, and a
    // handshake afterwards still works.
    rig.kovra.ReConnect();
    QCOMPARE(rig.events, QStringList { "ReConnected" });
    QVERIFY(!rig.peer.connectionPending(200));
    QVERIFY(rig.handshake());
}

void KovraHandshakeTest::reConnectConnectedClient()
{
    KovraRig rig;
    QVERIFY(rig.handshake());
    rig.kovra.ReConnect();
    // Compared without returning to the event loop: both signals are emitted inside the ReConnect
    // call, Disconnected first.
    QCOMPARE(rig.events, (QStringList { "ConnectionIsReady", "Disconnected", "ReConnected" }));
    QVERIFY(rig.peer.waitForClientGone());
    QVERIFY(rig.peer.waitForClient());
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.events.mid(3), QStringList { "ConnectionIsReady" });
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 0\n"), QByteArray());
    QCOMPARE(rig.events.mid(4), QStringList { "AnsIsBusy d>n.3 @IsBusy 0" });
}

void KovraHandshakeTest::lossIsReportedAndNotRetried()
{
    KovraRig rig;
    QVERIFY(rig.handshake());
    rig.peer.closeConnection();
    QTRY_COMPARE(rig.events, (QStringList { "ConnectionIsReady", "Disconnected" }));
    QVERIFY(!rig.peer.connectionPending(200));
    // With the link lost, sending reports failure through its return value and ConnectToKovra has
    // no effect. The event count at the end shows that neither emits anything.
    QVERIFY(!rig.kovra.SendMessage("3", "d", "IsBusy", QString()));
    rig.kovra.ConnectToKovra();
    QVERIFY(!rig.peer.connectionPending(200));
    QCOMPARE(rig.events.size(), 2);
}

void KovraHandshakeTest::destroyingConnectedClientReportsNothing()
{
    // Declared outside the block, since the lambda holds a reference to it and could still run
    // while rig is being destroyed.
    bool reported = false;
    {
        KovraRig rig;
        QVERIFY(rig.handshake());
        QObject::connect(&rig.kovra, &Kovra::Disconnected, [&reported] { reported = true; });
    }
    QVERIFY(!reported);
}

void KovraHandshakeTest::supervisorReconnects_data()
{
    QTest::addColumn<bool>("askedToReConnect"); // otherwise the server closes the connection
    QTest::addColumn<QStringList>("events");
    QTest::newRow("on loss") << false
                             << QStringList { "ConnectionIsReady", "Disconnected", "ReConnected",
                                              "ConnectionIsReady", "AnsIsBusy d>n.3 @IsBusy 1" };
    // Closing the old socket raises Disconnected inside ReConnect, and the supervisor asks for
    // a reconnection of its own: it finds no socket to replace.
    QTest::newRow("while reconnecting")
        << true
        << QStringList { "ConnectionIsReady", "Disconnected",      "ReConnected",
                         "ReConnected",       "ConnectionIsReady", "AnsIsBusy d>n.3 @IsBusy 1" };
}

void KovraHandshakeTest::supervisorReconnects()
{
    QFETCH(bool, askedToReConnect);
    KovraRig rig;
    // Both ends are in one thread, so ReConnect runs directly inside the emission of Disconnected.
    // In the second row the calls nest: the inner one emits ReConnected first, then the outer one,
    // and just one connection may result.
    QObject::connect(&rig.kovra, &Kovra::Disconnected, &rig.kovra, &Kovra::ReConnect);
    QVERIFY(rig.handshake());
    if (askedToReConnect)
        rig.kovra.ReConnect();
    else
        rig.peer.closeConnection();
    QVERIFY(rig.peer.waitForClient());
    QVERIFY2(!rig.peer.connectionPending(200), "opened a second connection");
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 1\n"), QByteArray());
    QTEST(rig.events, "events");
}

void KovraHandshakeTest::reConnectFromMessageSlotStopsOldReading()
{
    KovraRig rig;
    QVERIFY(rig.handshake());
    // The slot reconnects while the client is still working through received lines. The second
    // line belongs to the old connection, so the expected events hold no AskEmitAlertLevel.
    QObject::connect(&rig.kovra, &Kovra::AnsIsBusy, &rig.kovra, &Kovra::ReConnect);
    rig.peer.send("d>n.3 @IsBusy 0\nx>n.3 EmitAlertLevel\n");
    QVERIFY(rig.peer.waitForClientGone());
    QVERIFY(rig.peer.waitForClient());
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.events,
             (QStringList { "ConnectionIsReady", "AnsIsBusy d>n.3 @IsBusy 0", "Disconnected",
                            "ReConnected", "ConnectionIsReady" }));
}

void KovraHandshakeTest::keyOnlyOnTheWire()
{
    const QByteArray key("s3cr3t-Key-0f-the-t3st");
    loggedMessages.clear();
    // Turns on debug output for every category, so that messages normally filtered out are
    // searched too.
    QLoggingCategory::setFilterRules("*.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    {
        KovraRig rig("other " + key + "\n");
        QVERIFY(rig.connect());
        rig.peer.send("1\n");
        QCOMPARE(rig.peer.takeLine(), "n " + key + "\n");
        rig.peer.send("ok\nd>n.3 @IsBusy 0\nx>n.3 Reset\n");
        QCOMPARE(rig.peer.takeLine(), QByteArray("n.3>x Er: Undefined Command\n"));
        rig.kovra.ReConnect();
        QVERIFY(rig.peer.waitForClient());
        // Now the key itself comes in as the challenge. It is not a number, so it counts as 0 and
        // selects other; anything logged about the bad text must not contain it either.
        rig.peer.send(key + "\n");
        QCOMPARE(rig.peer.takeLine(), QByteArray("n other\n"));
        rig.peer.closeConnection();
        QTRY_VERIFY(rig.events.endsWith("Disconnected"));
    }
    // The rig is destroyed by now, so messages logged during its destruction have been collected
    // as well.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    for (const QString &text : qAsConst(loggedMessages))
        QVERIFY2(!text.contains(QString::fromLatin1(key)), qPrintable(text));
}

QTEST_GUILESS_MAIN(KovraHandshakeTest)
#include "tst_kovrahandshake.moc"
