#include "KovraRig.h"

#include <QtTest>

// Sending: from inside the client's own signals, and without a connection.
class KovraSendTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsFromInsideSlots();
    void sendsWithoutSocketDoNothing();
};

void KovraSendTest::sendsFromInsideSlots()
{
    KovraRig rig;
    QObject::connect(&rig.kovra, &Kovra::ConnectionIsReady,
                     [](Kovra *s) { s->SendToSystem(QString(), "flgon d"); });
    QObject::connect(&rig.kovra, &Kovra::AnsIsBusy, [&rig](const SMsg &msg) {
        rig.kovra.SendMessage("3", msg.sender + ".c", "GetValue", QString());
    });
    QVERIFY(rig.handshake());
    QCOMPARE(rig.peer.takeLine(), QByteArray("n>System flgon d\n"));
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 0\nx>n.3 Reset\n"),
             QByteArray("n.3>d.c GetValue\nn.3>x Er: Undefined Command\n"));
}

void KovraSendTest::sendsWithoutSocketDoNothing()
{
    KovraRig rig;
    SMsg msg;
    QString line("x>n.3 Reset");
    msg.Parse(line);
    QVERIFY(rig.kovra.SendMessage("3", "d", "IsBusy", QString()));
    rig.kovra.SendToSystem("3", "flgon d");
    rig.kovra.SendAnswer(msg, "Er: Undefined Command");

    QVERIFY(rig.connect());
    rig.peer.send("0\n");
    QCOMPARE(rig.peer.takeLine(), QByteArray("n k0\n"));
    QCOMPARE(rig.peer.received(), QByteArray());
}

QTEST_GUILESS_MAIN(KovraSendTest)
#include "tst_kovrasend.moc"
