/*
 * Tests the Kovra client over a real socket against a loopback peer that plays the server in the
 * same process. Rig bundles one client, its key file, the peer and a running list of signals. A
 * session goes through connection, challenge, reply with name and key, and confirmation; after
 * that, lines are dispatched as messages. Many checks go through Rig::exchange, which appends a
 * probe and waits for its answer, so that silence can be shown without guessing a delay. The later
 * tests cover failed attempts, loss, reconnection and what may appear in the log output.
 */
#include "Kovra.h"
#include "LoopbackPeer.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A command the client does not know: once its error answer is back, the client has handled
// every byte sent before it.
const QByteArray probe = "p>n.9 Probe\n";
// The answer swaps the addresses: what p sent to n.9 goes back from n.9 to p.
const QByteArray probeAnswer = "n.9>p Er: Undefined Command\n";

// A client named "n" with a key file of its own, pointed at a loopback peer. Every signal it
// emits is logged in order, as the signal's name followed by the message line.
class Rig
{
public:
    // The default text yields three keys from two lines, so challenge 0 picks k0. The file is
    // closed, and so written out, before the client gets its path.
    explicit Rig(const QByteArray &keyFileText = "k0 k1\nk2\n")
    {
        QFile file(dir.filePath("n.key"));
        if (file.open(QIODevice::WriteOnly))
            file.write(keyFileText);
        file.close();
        kovra.SetUp("127.0.0.1", peer.portText(), "n", keyBase());
        logSignals();
    }

    // The key file's path without its .key suffix, which is the form SetUp takes.
    QString keyBase() const { return dir.filePath("n"); }

    // Only opens the connection; the peer has sent no challenge yet. Tests of the handshake itself
    // start from here.
    bool connect()
    {
        kovra.ConnectToKovra();
        return peer.waitForClient();
    }

    // Challenge 0, its reply, a confirmation: true once the client is ready again.
    bool completeHandshake()
    {
        // Counting, instead of just looking for the signal, makes this work after a reconnection
        // too, when an earlier ConnectionIsReady is already in the list.
        const int readyBefore = events.count("ConnectionIsReady");
        peer.send("0\n");
        if (peer.takeLine() != "n k0\n")
            return false;
        peer.send("ok\n");
        // qWaitFor keeps the event loop running, which the client needs to read the confirmation.
        return QTest::qWaitFor([&] { return events.count("ConnectionIsReady") > readyBefore; },
                               5000);
    }

    bool handshake() { return connect() && completeHandshake(); }

    // Sends the bytes and the probe; returns what the client wrote in between.
    QByteArray exchange(const QByteArray &bytes)
    {
        // Bytes that do not end with a line feed would merge with the probe into one line. Lines
        // are handled in order, so whatever the bytes cause has happened by the time the probe is
        // answered.
        peer.send(bytes + probe);
        // A timeout returns a text that no test expects, so the caller's comparison fails and
        // shows the reason.
        if (!QTest::qWaitFor([&] { return peer.received().endsWith(probeAnswer); }, 5000))
            return "<the probe was not answered>";
        QByteArray written = peer.received();
        written.chop(probeAnswer.size());
        // Emptied so that the next exchange starts with nothing carried over.
        peer.clearReceived();
        return written;
    }

    // Members are destroyed in reverse order: the client goes before the event list and the peer,
    // so a signal from its destructor would still find the list.
    LoopbackPeer peer;
    QStringList events;
    Kovra kovra;

private:
    void logSignals()
    {
        // Both helpers return a lambda with its own copy of the name, since the connection
        // outlives the call that made it.
        const auto plain = [this](const QString &name) { return [this, name] { events << name; }; };
        const auto message = [this](const QString &name) {
            return [this, name](const SMsg &msg) { events << name + ' ' + msg.line; };
        };
        // Needs the QObject:: prefix, as plain connect would find Rig's own method. The signal
        // must carry this very client; another pointer is logged as a different text and fails the
        // comparison.
        QObject::connect(&kovra, &Kovra::ConnectionIsReady, [this](Kovra *s) {
            events << (s == &kovra ? "ConnectionIsReady" : "ConnectionIsReady(other client)");
        });
        QObject::connect(&kovra, &Kovra::ReConnected, plain("ReConnected"));
        QObject::connect(&kovra, &Kovra::Disconnected, plain("Disconnected"));
        // Message signals are logged with their line. LinkStateChanged and AnsOther are not
        // connected, so they do not show up in `events`.
        QObject::connect(&kovra, &Kovra::AskEmitAlertLevel, message("AskEmitAlertLevel"));
        QObject::connect(&kovra, &Kovra::AnsIsBusy, message("AnsIsBusy"));
        QObject::connect(&kovra, &Kovra::AnsGetValue, message("AnsGetValue"));
        QObject::connect(&kovra, &Kovra::EvChangedIsBusy, message("EvChangedIsBusy"));
        QObject::connect(&kovra, &Kovra::EvChangedValue, message("EvChangedValue"));
    }

    QTemporaryDir dir;
};

// What a panel looks like to the client: slots matched by their signature texts.
class Receiver : public QObject
{
    Q_OBJECT

public slots:
    void kovraIsReady(Kovra *s) { readyFrom = s; }
    void note() { }
    // Taking SMsg by value gives the signature take(SMsg), which in Qt's normalised form also
    // matches a signal passing a const reference.
    void take(SMsg) { }

public:
    Kovra *readyFrom = nullptr;
};

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second number in statm is the resident size in pages: 2500 pages of 4096 bytes would be
    // 10240000 bytes. The -1 above tells the caller that there is nothing to measure.
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

class KovraTest : public QObject
{
    Q_OBJECT

private slots:
    void interfaceSignatures();
    void stringConnections_data();
    void stringConnections();
    void clientPointerCrossesQueuedConnections();

    void challengeReply_data();
    void challengeReply();
    void confirmation_data();
    void confirmation();

    void dispatchTable_data();
    void dispatchTable();
    void linesOfOneReadInOrder();
    void linesSplitAnywhere();
    void zeroByteCutsTheLine_data();
    void zeroByteCutsTheLine();
    void overlongLinesDroppedWhole_data();
    void overlongLinesDroppedWhole();
    void floodWithoutNewlineStaysBounded();
    void sendsFromInsideSlots();

    void portOutsideRangeConnectsNowhere_data();
    void portOutsideRangeConnectsNowhere();
    void sendsWithoutSocketDoNothing();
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

void KovraTest::interfaceSignatures()
{
    const QMetaObject &meta = Kovra::staticMetaObject;
    QStringList methods;
    // Starts behind the methods inherited from QObject. The type number put in front tells signals
    // from slots.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        methods << QString::number(method.methodType()) + ' ' + method.methodSignature();
    }
    const QString signal = QString::number(QMetaMethod::Signal) + ' ';
    const QString slot = QString::number(QMetaMethod::Slot) + ' ';
    // The added signals follow the message signals; the original interface keeps its order.
    QCOMPARE(methods.takeAt(9), signal + "AnsOther(SMsg)");
    QCOMPARE(methods.takeAt(8), signal + "LinkStateChanged(Kovra::LinkState,QString)");
    QCOMPARE(methods,
             (QStringList { signal + "ConnectionIsReady(Kovra*)", signal + "ReConnected()",
                            signal + "Disconnected()", signal + "AskEmitAlertLevel(SMsg)",
                            signal + "AnsIsBusy(SMsg)", signal + "AnsGetValue(SMsg)",
                            signal + "EvChangedIsBusy(SMsg)", signal + "EvChangedValue(SMsg)",
                            slot + "ReceiveMessageFromKovra()", slot + "ReConnect()" }));
}

void KovraTest::stringConnections_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    // The leading 2 and 1 are the codes that SIGNAL() and SLOT() put in front of a signature. The
    // blanks inside the brackets have to vanish in Qt's normalisation for the connection to be
    // found.
    QTest::newRow("ConnectionIsReady")
        << QByteArray("2ConnectionIsReady( Kovra * )") << QByteArray("1kovraIsReady( Kovra * )");
    QTest::newRow("ReConnected") << QByteArray("2ReConnected()") << QByteArray("1note()");
    QTest::newRow("Disconnected") << QByteArray("2Disconnected()") << QByteArray("1note()");
    for (const char *name :
         { "AskEmitAlertLevel", "AnsIsBusy", "AnsGetValue", "EvChangedIsBusy", "EvChangedValue" })
        QTest::newRow(name) << "2" + QByteArray(name) + "( SMsg )" << QByteArray("1take( SMsg )");
}

void KovraTest::stringConnections()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    Kovra kovra;
    Receiver receiver;
    // A string connection is matched only at run time; a signature that fits nothing shows as a
    // false result.
    QVERIFY(QObject::connect(&kovra, signal.constData(), &receiver, slot.constData()));
}

void KovraTest::clientPointerCrossesQueuedConnections()
{
    Rig rig;
    Receiver receiver;
    // A queued call stores its argument, so Kovra* has to be known to the metatype system, or the
    // connection is refused.
    QVERIFY(QObject::connect(&rig.kovra, "2ConnectionIsReady(Kovra*)", &receiver,
                             "1kovraIsReady(Kovra*)", Qt::QueuedConnection));
    QVERIFY(rig.handshake());
    // The slot runs only when the event loop delivers the queued call, hence the waiting
    // comparison.
    QTRY_COMPARE(receiver.readyFrom, &rig.kovra);
}

void KovraTest::challengeReply_data()
{
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<QByteArrayList>("challenge");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray three("k0 k1\nk2\n");
    // The key's index is the challenge modulo the number of keys: 7 of 3 gives 1, -1 wraps to 2,
    // and a text that is no number counts as 0.
    QTest::newRow("7 of three keys on two lines")
        << three << QByteArrayList { "7\n" } << QByteArray("n k1\n");
    QTest::newRow("blanks and CR around the number")
        << three << QByteArrayList { " 7 \r\n" } << QByteArray("n k1\n");
    QTest::newRow("not a number takes the first key")
        << three << QByteArrayList { "abc\n" } << QByteArray("n k0\n");
    QTest::newRow("negative stays within the list")
        << three << QByteArrayList { "-1\n" } << QByteArray("n k2\n");
    // Without keys the reply still goes out, with the blank behind the name and nothing after it.
    QTest::newRow("empty key file")
        << QByteArray() << QByteArrayList { "4\n" } << QByteArray("n \n");
    QTest::newRow("tabs and blank lines in the key file")
        << QByteArray("\n\tk0   k1\n\n  k2\t\n\n") << QByteArrayList { "5\n" }
        << QByteArray("n k2\n");
    // The two reads make 11, and 11 modulo 3 picks k2. Answering after the first read would take 1
    // and send k1.
    QTest::newRow("number split across reads")
        << three << QByteArrayList { "1", "1\n" } << QByteArray("n k2\n");
    QTest::newRow("newline in a read of its own")
        << three << QByteArrayList { "4", "\n" } << QByteArray("n k1\n");
}

void KovraTest::challengeReply()
{
    QFETCH(QByteArray, keyFile);
    QFETCH(QByteArrayList, challenge);
    Rig rig(keyFile);
    QVERIFY(rig.connect());
    for (int i = 0; i + 1 < challenge.size(); ++i) {
        rig.peer.send(challenge.at(i));
        // The challenge is complete only with its line feed, so 200 ms of silence are expected
        // after each part but the last.
        QVERIFY2(!rig.peer.waitForReceived(1, 200), "replied before the challenge line ended");
    }
    rig.peer.send(challenge.last());
    QTEST(rig.peer.takeLine(), "reply");
    // One reply line and nothing more. No signal is logged either, since readiness waits for the
    // server's confirmation.
    QCOMPARE(rig.peer.received(), QByteArray());
    QVERIFY(rig.events.isEmpty());
}

void KovraTest::confirmation_data()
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
    // Ready is reported on the `o` alone, before the line has ended. The `k` that follows must
    // still be dropped as part of the confirmation and not start a message.
    QTest::newRow("confirmation's newline in a later read")
        << QByteArrayList { "o", "k\nd>n.3 @IsBusy 0\n" } << QStringList { ready, busy };
    // The first line after the reply is the confirmation whatever it says, so this one emits no
    // AskEmitAlertLevel.
    QTest::newRow("confirmation that reads like a message")
        << QByteArrayList { "x>n.3 EmitAlertLevel\nd>n.3 @IsBusy 0\n" }
        << QStringList { ready, busy };
    // 5000 bytes exceed the 4000-byte limit of a line. The confirmation counts all the same, and
    // the message behind it is read.
    QTest::newRow("confirmation over the line limit")
        << QByteArrayList { QByteArray(5000, 'c') + "\nd>n.3 @IsBusy 0\n" }
        << QStringList { ready, busy };
}

void KovraTest::confirmation()
{
    QFETCH(QByteArrayList, afterReply);
    Rig rig;
    QVERIFY(rig.connect());
    rig.peer.send("0\n");
    QCOMPARE(rig.peer.takeLine(), QByteArray("n k0\n"));

    rig.peer.send(afterReply.first());
    // Awaited after the first part alone, before the others are sent.
    QTRY_COMPARE(rig.events.value(0), QString("ConnectionIsReady"));
    for (int i = 1; i < afterReply.size(); ++i) {
        // The pause lets the parts reach the client in separate reads.
        QTest::qWait(50);
        rig.peer.send(afterReply.at(i));
    }
    // Sends just the probe: when it is answered, the parts before it have been handled and the
    // events can be compared.
    QCOMPARE(rig.exchange(QByteArray()), QByteArray());
    QTEST(rig.events, "events");
}

void KovraTest::dispatchTable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QStringList>("fields"); // sender, receiver, params of the emitted message
    QTest::addColumn<QByteArray>("answer");

    // As a signal name it matches none of those spied on; as an answer it means that the client
    // stays silent.
    const QByteArray none;
    const QByteArray undefined(" Er: Undefined Command\n");
    QTest::newRow("EmitAlertLevel")
        << QByteArray("x>n.3 EmitAlertLevel") << QByteArray("AskEmitAlertLevel")
        << QStringList { "x", "n.3", "" } << none;
    QTest::newRow("@IsBusy") << QByteArray("d>n.3 @IsBusy 1") << QByteArray("AnsIsBusy")
                             << QStringList { "d", "n.3", "1" } << none;
    QTest::newRow("@GetValue") << QByteArray("d.c>n.3 @GetValue 12.5") << QByteArray("AnsGetValue")
                               << QStringList { "d.c", "n.3", "12.5" } << none;
    QTest::newRow("_ChangedIsBusy")
        << QByteArray("d>n.3 _ChangedIsBusy 0") << QByteArray("EvChangedIsBusy")
        << QStringList { "d", "n.3", "0" } << none;
    QTest::newRow("_ChangedValue")
        << QByteArray("d>n.3 _ChangedValue 5") << QByteArray("EvChangedValue")
        << QStringList { "d", "n.3", "5" } << none;
    QTest::newRow("CR, tab and blanks")
        << QByteArray("  d>n.3\t@IsBusy   0 \r") << QByteArray("AnsIsBusy")
        << QStringList { "d", "n.3", "0" } << none;
    QTest::newRow("UTF-8 sender") << QByteArray("z\xc3\xa4hler.1>n.3 @GetValue 2")
                                  << QByteArray("AnsGetValue")
                                  << QStringList { QString::fromUtf8("z\xc3\xa4hler.1"), "n.3",
                                                   "2" }
                                  << none;

    QTest::newRow("unknown command")
        << QByteArray("x>n.3 Reset") << none << QStringList() << "n.3>x" + undefined;
    QTest::newRow("unknown command to the bare node")
        << QByteArray("x>n Reset 1 2") << none << QStringList() << "n>x" + undefined;
    // The answer is given in the name of the addressed node, not of this client.
    QTest::newRow("command for another node")
        << QByteArray("x>other Reset") << none << QStringList() << "other>x" + undefined;
    QTest::newRow("command word in lower case")
        << QByteArray("x>n.3 emitalertlevel") << none << QStringList() << "n.3>x" + undefined;
    // The sender's name comes in as UTF-8 (c3 a4) and goes out with the single Latin-1 byte e4.
    QTest::newRow("answer goes back in Latin-1") << QByteArray("z\xc3\xa4hler>n.3 Reset") << none
                                                 << QStringList() << "n.3>z\xe4hler" + undefined;

    // Answering an error answer would start an endless exchange with whoever sent it, this
    // node itself included when the sender names it.
    QTest::newRow("error answer") << QByteArray("x>n.3 Er: Undefined Command") << none
                                  << QStringList() << none;
    QTest::newRow("error answer from this node")
        << QByteArray("n.9>n.1 Er: Undefined Command") << none << QStringList() << none;
    // Only the word with its colon marks an error answer. Without it this is an unknown command
    // like any other.
    QTest::newRow("command word Er without colon")
        << QByteArray("x>n.3 Er") << none << QStringList() << "n.3>x" + undefined;

    // Words with @ are answers and words with _ are events. Unknown ones draw no error answer;
    // that is kept for commands.
    QTest::newRow("unknown answer")
        << QByteArray("d>n.3 @Reset 1") << none << QStringList() << none;
    QTest::newRow("unknown event") << QByteArray("d>n.3 _Other") << none << QStringList() << none;
    // Without a > or a command word behind the receiver there is no message, and so nothing to
    // answer.
    QTest::newRow("no >") << QByteArray("no addresses here") << none << QStringList() << none;
    QTest::newRow("no blank after >") << QByteArray("d>n.3") << none << QStringList() << none;
    QTest::newRow("empty line") << QByteArray() << none << QStringList() << none;
    QTest::newRow("blanks only") << QByteArray(" \t  \r") << none << QStringList() << none;
}

void KovraTest::dispatchTable()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, signal);
    QFETCH(QStringList, fields);

    Rig rig;
    QVERIFY(rig.handshake());
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QByteArrayList names { "AskEmitAlertLevel", "AnsIsBusy", "AnsGetValue", "EvChangedIsBusy",
                                 "EvChangedValue" };
    // Held by pointer because a QSignalSpy cannot be copied or moved into the vector. The leading
    // 2 is the code of SIGNAL() again.
    for (const QByteArray &name : names)
        spies.push_back(
            std::make_unique<QSignalSpy>(&rig.kovra, ("2" + name + "(SMsg)").constData()));

    // Has to run before the counting: once the probe is answered, the line has been handled and a
    // count of 0 is final.
    QTEST(rig.exchange(line + '\n'), "answer");
    for (int i = 0; i < names.size(); ++i) {
        const QSignalSpy &spy = *spies.at(i);
        QCOMPARE(spy.count(), names.at(i) == signal ? 1 : 0);
        if (spy.isEmpty())
            continue;
        const SMsg msg = spy.at(0).at(0).value<SMsg>();
        QCOMPARE((QStringList { msg.sender, msg.receiver, msg.params }), fields);
        // The message keeps its line with the outer blanks gone and inner runs of blanks and tabs
        // reduced to one.
        QCOMPARE(msg.line, QString::fromUtf8(line).simplified());
    }
}

void KovraTest::linesOfOneReadInOrder()
{
    Rig rig;
    QVERIFY(rig.handshake());
    // The last line stops in the middle of a word. It must be neither dispatched nor dropped
    // before its rest comes with the exchange below.
    rig.peer.send("d>n.1 @IsBusy 0\nd.c>n.1 @GetValue 7\nx>n.1 EmitAlertLevel\nd>n.1 _Chan");
    QTRY_COMPARE(rig.events.size(), 4);
    QCOMPARE(rig.events,
             (QStringList { "ConnectionIsReady", "AnsIsBusy d>n.1 @IsBusy 0",
                            "AnsGetValue d.c>n.1 @GetValue 7",
                            "AskEmitAlertLevel x>n.1 EmitAlertLevel" }));
    QCOMPARE(rig.exchange("gedIsBusy 1\n"), QByteArray());
    QCOMPARE(rig.events.mid(4), QStringList { "EvChangedIsBusy d>n.1 _ChangedIsBusy 1" });
}

void KovraTest::linesSplitAnywhere()
{
    Rig rig;
    QVERIFY(rig.handshake());
    const QByteArray stream("d>n.1 @IsBusy 0\r\nd.c>n.1 @GetValue 7\nx>n.1 Reset\n");
    const QStringList expected { "AnsIsBusy d>n.1 @IsBusy 0", "AnsGetValue d.c>n.1 @GetValue 7" };
    // The stream has 49 bytes, so the cuts 1 to 48 cover each inner position, the one between CR
    // and LF included. The final line feed is always in the second part, so the answer to Reset
    // cannot come before the exchange.
    for (int cut = 1; cut < stream.size(); ++cut) {
        rig.events.clear();
        rig.peer.send(stream.left(cut));
        // Gives the client time to read the first part on its own.
        QTest::qWait(5);
        const QByteArray written = rig.exchange(stream.mid(cut));
        QVERIFY2(rig.events == expected, qPrintable(QString("cut at %1").arg(cut)));
        QVERIFY2(written == "n.1>x Er: Undefined Command\n",
                 qPrintable(QString("cut at %1").arg(cut)));
    }
}

void KovraTest::zeroByteCutsTheLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("answer");
    // The lengths are given because a plain C string would end at the zero byte. From the zero to
    // the line feed the text is dropped: the value is 12, and the Reset behind it is not answered.
    QTest::newRow("inside the parameters")
        << QByteArray("d.c>n.3 @GetValue 12\0 34 >x Reset", 33)
        << QStringList { "AnsGetValue d.c>n.3 @GetValue 12" } << QByteArray();
    // What is left, `@IsBu`, is an unknown answer and stays silent. The command cut short further
    // down is an unknown command and gets the error answer.
    QTest::newRow("inside the command word")
        << QByteArray("d>n.3 @IsBu\0sy 1", 16) << QStringList() << QByteArray();
    QTest::newRow("inside the receiver")
        << QByteArray("x>n.3\0 EmitAlertLevel", 21) << QStringList() << QByteArray();
    QTest::newRow("command cut short") << QByteArray("x>n.3 EmitAlert\0Level", 21) << QStringList()
                                       << QByteArray("n.3>x Er: Undefined Command\n");
    QTest::newRow("first byte") << QByteArray("\0x>n.3 Reset", 12) << QStringList() << QByteArray();
}

void KovraTest::zeroByteCutsTheLine()
{
    QFETCH(QByteArray, line);
    Rig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();
    QTEST(rig.exchange(line + '\n'), "answer");
    QTEST(rig.events, "events");
}

void KovraTest::overlongLinesDroppedWhole_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QStringList>("events");

    // Every long line here would be answered, or would emit, if any piece of it were taken
    // as a line of its own.
    const auto padded = [](const QByteArray &head, int size, const QByteArray &tail) {
        // Fills up with the letter a until head, filling and tail together have exactly `size`
        // bytes.
        return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    };
    // The limit includes the line feed: 3999 bytes of text plus one.
    const QByteArray atLimit = padded("d.c>n.3 @GetValue ", 4000, "\n");
    QTest::newRow("4000 bytes with the newline is a line")
        << QByteArrayList { atLimit }
        << QStringList { "AnsGetValue " + QString::fromLatin1(atLimit.chopped(1)) };
    QTest::newRow("one byte more is dropped")
        << QByteArrayList { padded("x>n.3 EmitAlertLevel ", 4001, "\n") } << QStringList();
    // Emptying the buffer at the limit and starting afresh would turn `y>n.3 Reset` into a line of
    // its own and answer it.
    QTest::newRow("its tail reads like a command")
        << QByteArrayList { padded("x>n.3 EmitAlertLevel ", 4000, "") + "y>n.3 Reset\n" }
        << QStringList();
    QTest::newRow("a line behind it in the same read")
        << QByteArrayList { padded("x>n.3 Reset ", 9000, "\n") + "d>n.3 @IsBusy 0\n" }
        << QStringList { "AnsIsBusy d>n.3 @IsBusy 0" };
    // The first 3000 bytes are within the limit and the second read breaks it. The client has to
    // remember this up to the line feed in the third read; only what follows is a line again.
    QTest::newRow("spread over several reads")
        << QByteArrayList { padded("x>n.3 Reset ", 3000, ""), QByteArray(3000, 'b'),
                            "b y>n.3 Reset\nd>n.3 _ChangedIsBusy 1\n" }
        << QStringList { "EvChangedIsBusy d>n.3 _ChangedIsBusy 1" };
    QTest::newRow("newline alone in the last read")
        << QByteArrayList { padded("x>n.3 Reset ", 4500, ""), "\n" } << QStringList();
}

void KovraTest::overlongLinesDroppedWhole()
{
    QFETCH(QByteArrayList, parts);
    Rig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();
    for (int i = 0; i + 1 < parts.size(); ++i) {
        rig.peer.send(parts.at(i));
        QTest::qWait(50);
    }
    // An empty result means that no piece of a long line drew an answer; the signals are compared
    // next.
    QCOMPARE(rig.exchange(parts.last()), QByteArray());
    QTEST(rig.events, "events");
}

void KovraTest::floodWithoutNewlineStaysBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer holds on to freed memory");
#endif
    // Taken before the Rig exists, so the growth includes the client and the peer.
    const qint64 before = residentBytes();
    if (before < 0)
        QSKIP("no /proc/self/statm to read the resident size from");
    Rig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();

    const QByteArray chunk(256 * 1024, 'a');
    const int chunks = 256; // 64 MiB
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    while (sent < chunks && timer.elapsed() < 30000) {
        // The peer lives in this process, so its unsent data counts as resident memory too.
        // Sending only while less than one chunk is waiting keeps that below two chunks, 512 KiB.
        if (rig.peer.bytesToWrite() < chunk.size()) {
            rig.peer.send(chunk);
            ++sent;
        }
        // Runs the event loop, without which neither end would move any data.
        QTest::qWait(1);
    }
    QCOMPARE(sent, chunks);
    // 0 means that the peer has handed its data to the system. The 100 ms after it let the client
    // read what the socket buffers still hold.
    QTRY_COMPARE(rig.peer.bytesToWrite(), qint64(0));
    QTest::qWait(100);
    const qint64 grown = residentBytes() - before;
    // The bound is half of the 64 MiB sent, so a client that stored the whole line would go past
    // it.
    QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString("grew by %1 bytes").arg(grown)));

    // The leading line feed ends the flood; the line behind it must be read as usual.
    QCOMPARE(rig.exchange("\nd>n.3 @IsBusy 0\n"), QByteArray());
    QCOMPARE(rig.events, QStringList { "AnsIsBusy d>n.3 @IsBusy 0" });
}

void KovraTest::sendsFromInsideSlots()
{
    Rig rig;
    // An empty first argument makes the bare name n the sender, while `3` below makes it n.3.
    QObject::connect(&rig.kovra, &Kovra::ConnectionIsReady,
                     [](Kovra *s) { s->SendToSystem(QString(), "flgon d"); });
    QObject::connect(&rig.kovra, &Kovra::AnsIsBusy, [&rig](const SMsg &msg) {
        rig.kovra.SendMessage("3", msg.sender + ".c", "GetValue", QString());
    });
    QVERIFY(rig.handshake());
    QCOMPARE(rig.peer.takeLine(), QByteArray("n>System flgon d\n"));
    // What the slot sends comes before the answer to the next line, and that line is still read.
    // Empty parameters leave no blank at the end.
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 0\nx>n.3 Reset\n"),
             QByteArray("n.3>d.c GetValue\nn.3>x Er: Undefined Command\n"));
}

void KovraTest::portOutsideRangeConnectsNowhere_data()
{
    QTest::addColumn<qint64>("turns"); // whole turns of 65536 added to the peer's port
    QTest::addColumn<bool>("connects");
    QTest::newRow("the port itself") << qint64(0) << true;
    QTest::newRow("one turn above") << qint64(1) << false;
    QTest::newRow("one turn below") << qint64(-1) << false;
}

void KovraTest::portOutsideRangeConnectsNowhere()
{
    QFETCH(qint64, turns);
    QFETCH(bool, connects);
    Rig rig;
    // Cut to 16 bits, each of the three numbers would be the peer's own port: 40000 plus 65536 is
    // 105536, which wraps back to 40000. A connection in the last two rows would therefore give
    // the wrapping away.
    rig.kovra.SetUp("127.0.0.1", QString::number(rig.peer.port() + turns * 65536), "n",
                    rig.keyBase());
    rig.kovra.ConnectToKovra();
    if (connects)
        QVERIFY(rig.peer.waitForClient());
    else
        QVERIFY(!rig.peer.connectionPending(300));
}

void KovraTest::sendsWithoutSocketDoNothing()
{
    Rig rig;
    SMsg msg;
    QString line("x>n.3 Reset");
    msg.Parse(line);
    // The result is true even without a socket, so it does not tell whether anything was sent.
    QVERIFY(rig.kovra.SendMessage("3", "d", "IsBusy", QString()));
    rig.kovra.SendToSystem("3", "flgon d");
    rig.kovra.SendAnswer(msg, "Er: Undefined Command");

    QVERIFY(rig.connect());
    rig.peer.send("0\n");
    QCOMPARE(rig.peer.takeLine(), QByteArray("n k0\n"));
    // None of the three sends was stored for later: the peer gets the handshake reply and nothing
    // else.
    QCOMPARE(rig.peer.received(), QByteArray());
}

void KovraTest::connectOnlyOnceUntilReConnect()
{
    Rig rig;
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the server again leaves a port number
    // that refuses connections.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusingPort = QString::number(closed.serverPort());
    closed.close();

    rig.kovra.SetUp("127.0.0.1", refusingPort, "n", rig.keyBase());
    rig.kovra.ConnectToKovra();
    rig.kovra.ConnectToKovra();
    QTest::qWait(100);
    rig.kovra.SetUp("127.0.0.1", rig.peer.portText(), "n", rig.keyBase());
    // A new address alone does not help: the first call has used up the attempt, though it failed,
    // until ReConnect is called.
    rig.kovra.ConnectToKovra();
    QVERIFY2(!rig.peer.connectionPending(300), "connected again after a failed attempt");

    rig.kovra.ReConnect();
    QVERIFY(rig.peer.waitForClient());
    rig.kovra.ConnectToKovra();
    QVERIFY(rig.completeHandshake());
    // Ignored once ready, just as it was during the handshake above.
    rig.kovra.ConnectToKovra();
    QVERIFY(!rig.peer.connectionPending(200));
    // The refused attempt has left no Disconnected behind.
    QCOMPARE(rig.events, (QStringList { "ReConnected", "ConnectionIsReady" }));
}

void KovraTest::reConnectBeforeAnyConnection()
{
    Rig rig;
    rig.kovra.ReConnect();
    // The signal comes although there was nothing to replace, but no connection is opened. The
    // first ConnectToKovra afterwards works as usual.
    QCOMPARE(rig.events, QStringList { "ReConnected" });
    QVERIFY(!rig.peer.connectionPending(200));
    QVERIFY(rig.handshake());
}

void KovraTest::reConnectConnectedClient()
{
    Rig rig;
    QVERIFY(rig.handshake());
    rig.kovra.ReConnect();
    // Compared without waiting, because both signals are emitted before ReConnect returns, the
    // loss of the old socket first.
    QCOMPARE(rig.events, (QStringList { "ConnectionIsReady", "Disconnected", "ReConnected" }));
    QVERIFY(rig.peer.waitForClientGone());
    QVERIFY(rig.peer.waitForClient());
    // The new connection starts over with a challenge and a confirmation before messages are read
    // again.
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.events.mid(3), QStringList { "ConnectionIsReady" });
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 0\n"), QByteArray());
    QCOMPARE(rig.events.mid(4), QStringList { "AnsIsBusy d>n.3 @IsBusy 0" });
}

void KovraTest::lossIsReportedAndNotRetried()
{
    Rig rig;
    QVERIFY(rig.handshake());
    rig.peer.closeConnection();
    QTRY_COMPARE(rig.events, (QStringList { "ConnectionIsReady", "Disconnected" }));
    QVERIFY(!rig.peer.connectionPending(300));
    QVERIFY(rig.kovra.SendMessage("3", "d", "IsBusy", QString()));
    rig.kovra.ConnectToKovra();
    // After a loss the attempt still counts as used, so ConnectToKovra does nothing and the list
    // below stays at two events.
    QVERIFY(!rig.peer.connectionPending(200));
    QCOMPARE(rig.events.size(), 2);
}

void KovraTest::destroyingConnectedClientReportsNothing()
{
    // Declared outside the block so that the slot can still write to it while the Rig is being
    // destroyed.
    bool reported = false;
    {
        Rig rig;
        QVERIFY(rig.handshake());
        QObject::connect(&rig.kovra, &Kovra::Disconnected, [&reported] { reported = true; });
    }
    QVERIFY(!reported);
}

void KovraTest::supervisorReconnects_data()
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

void KovraTest::supervisorReconnects()
{
    QFETCH(bool, askedToReConnect);
    Rig rig;
    // Sender and receiver are one object in one thread, so ReConnect runs directly, inside the
    // emission of Disconnected.
    QObject::connect(&rig.kovra, &Kovra::Disconnected, &rig.kovra, &Kovra::ReConnect);
    QVERIFY(rig.handshake());
    if (askedToReConnect)
        rig.kovra.ReConnect();
    else
        rig.peer.closeConnection();
    QVERIFY(rig.peer.waitForClient());
    // In the second row ReConnect runs twice, one call inside the other, and must still open a
    // single connection.
    QVERIFY2(!rig.peer.connectionPending(200), "opened a second connection");
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.exchange("d>n.3 @IsBusy 1\n"), QByteArray());
    QTEST(rig.events, "events");
}

void KovraTest::reConnectFromMessageSlotStopsOldReading()
{
    Rig rig;
    QVERIFY(rig.handshake());
    QObject::connect(&rig.kovra, &Kovra::AnsIsBusy, &rig.kovra, &Kovra::ReConnect);
    // Both lines go out together, so the second may already have been read when the slot for the
    // first replaces the socket. It belongs to the old connection and must not be emitted; its
    // absence from the events below shows that.
    rig.peer.send("d>n.3 @IsBusy 0\nx>n.3 EmitAlertLevel\n");
    QVERIFY(rig.peer.waitForClientGone());
    QVERIFY(rig.peer.waitForClient());
    QVERIFY(rig.completeHandshake());
    QCOMPARE(rig.events,
             (QStringList { "ConnectionIsReady", "AnsIsBusy d>n.3 @IsBusy 0", "Disconnected",
                            "ReConnected", "ConnectionIsReady" }));
}

namespace {
// At file scope because a Qt message handler is a plain function and cannot capture a local list.
QStringList loggedMessages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    loggedMessages << text;
}
} // namespace

void KovraTest::keyOnlyOnTheWire()
{
    const QByteArray key("s3cr3t-Key-0f-the-t3st");
    loggedMessages.clear();
    // Switches on the debug output of the categories, so that the search below covers it too.
    QLoggingCategory::setFilterRules("*.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    {
        // The file holds two keys, and challenge 1 picks the second. The Rig lives in a block of
        // its own so that messages from its construction and its destruction both pass the
        // handler.
        Rig rig("other " + key + "\n");
        QVERIFY(rig.connect());
        rig.peer.send("1\n");
        QCOMPARE(rig.peer.takeLine(), "n " + key + "\n");
        rig.peer.send("ok\nd>n.3 @IsBusy 0\nx>n.3 Reset\n");
        QCOMPARE(rig.peer.takeLine(), QByteArray("n.3>x Er: Undefined Command\n"));
        rig.kovra.ReConnect();
        QVERIFY(rig.peer.waitForClient());
        // Here the key comes back as a challenge. It is no number, so the first key is sent, and
        // the challenge's text must stay out of the log as well.
        rig.peer.send(key + "\n");
        QCOMPARE(rig.peer.takeLine(), QByteArray("n other\n"));
        rig.peer.closeConnection();
        QTRY_VERIFY(rig.events.endsWith("Disconnected"));
    }
    // Put back before the checks, so that their own output goes the normal way and is not added to
    // the list being walked.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    for (const QString &text : qAsConst(loggedMessages))
        QVERIFY2(!text.contains(QString::fromLatin1(key)), qPrintable(text));
}

QTEST_GUILESS_MAIN(KovraTest)
#include "tst_kovra.moc"
