/*
 * Drives a client over a loopback connection and checks what it makes of the bytes it receives.
 * The dispatch tests first complete the handshake on a KovraRig, then send raw bytes through its
 * peer and look at two results: the signals emitted, seen through rig.events or signal spies, and
 * the bytes written back. The events list starts with ConnectionIsReady, so tests either clear it
 * after the handshake or count from that entry. The first two tests need no connection and check
 * the signatures that string-based connects depend on.
 */
#include "KovraRig.h"
#include "loopback/BoundedWait.h"

#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Resident memory of this process, from the second field of statm, which counts pages: 5000 pages
// of 4096 bytes give 20480000. Returns -1 when the file cannot be opened, which lets the caller
// skip instead of fail.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

// Receiving: how received bytes become lines, and lines the signals of the client or its
// error answers.
class KovraDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    void interfaceSignatures();
    void stringConnections_data();
    void stringConnections();

    void dispatchTable_data();
    void dispatchTable();
    void linesOfOneReadInOrder();
    void linesSplitAnywhere();
    void zeroByteCutsTheLine_data();
    void zeroByteCutsTheLine();
    void overlongLinesDroppedWhole_data();
    void overlongLinesDroppedWhole();
    void floodWithoutNewlineStaysBounded();
};

void KovraDispatchTest::interfaceSignatures()
{
    const QMetaObject &meta = Kovra::staticMetaObject;
    QStringList methods;
    // methodOffset leaves out what the base classes declare, so index 0 is the first signal of
    // Kovra itself. moc lists signals before slots, each in order of declaration, so moving a
    // declaration in the header changes these indexes.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        methods << QString::number(method.methodType()) + ' ' + method.methodSignature();
    }
    const QString signal = QString::number(QMetaMethod::Signal) + ' ';
    const QString slot = QString::number(QMetaMethod::Slot) + ' ';
    // The added signals follow the message signals; the original interface keeps its order.
    QCOMPARE(methods.takeAt(10), signal + "ChallengeNotANumber(QString)");
    // Taken from the highest index down, so that one removal does not shift the next index. What
    // is left has to match the list below in order.
    QCOMPARE(methods.takeAt(9), signal + "AnsOther(SMsg)");
    QCOMPARE(methods.takeAt(8), signal + "LinkStateChanged(Kovra::LinkState,QString)");
    QCOMPARE(methods,
             (QStringList { signal + "ConnectionIsReady(Kovra*)", signal + "ReConnected()",
                            signal + "Disconnected()", signal + "AskEmitAlertLevel(SMsg)",
                            signal + "AnsIsBusy(SMsg)", signal + "AnsGetValue(SMsg)",
                            signal + "EvChangedIsBusy(SMsg)", signal + "EvChangedValue(SMsg)",
                            slot + "ReceiveMessageFromKovra()", slot + "ReConnect()" }));
}

void KovraDispatchTest::stringConnections_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    // The leading 2 and 1 are what the SIGNAL and SLOT macros put before a signature. The blanks
    // inside the parentheses make connect normalize the text before it can find the method.
    QTest::newRow("ConnectionIsReady")
        << QByteArray("2ConnectionIsReady( Kovra * )") << QByteArray("1kovraIsReady( Kovra * )");
    QTest::newRow("ReConnected") << QByteArray("2ReConnected()") << QByteArray("1note()");
    QTest::newRow("Disconnected") << QByteArray("2Disconnected()") << QByteArray("1note()");
    for (const char *name :
         { "AskEmitAlertLevel", "AnsIsBusy", "AnsGetValue", "EvChangedIsBusy", "EvChangedValue" })
        QTest::newRow(name) << "2" + QByteArray(name) + "( SMsg )" << QByteArray("1take( SMsg )");
}

void KovraDispatchTest::stringConnections()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    Kovra kovra;
    SignatureReceiver receiver;
    // String connects are resolved at run time: a renamed method or changed parameter type would
    // still compile and show up here as an invalid connection.
    QVERIFY(QObject::connect(&kovra, signal.constData(), &receiver, slot.constData()));
}

// A row with an empty signal expects none of the five spied signals to fire, and one with an empty
// answer expects nothing written back. Fields are filled in only where a signal is expected.
void KovraDispatchTest::dispatchTable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QStringList>("fields"); // sender, receiver, params of the emitted message
    QTest::addColumn<QByteArray>("answer");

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
    // The receiver is not compared with the node's own name: the answer swaps the two addresses as
    // they came, so x>other is answered with other>x.
    QTest::newRow("command for another node")
        << QByteArray("x>other Reset") << none << QStringList() << "other>x" + undefined;
    QTest::newRow("command word in lower case")
        << QByteArray("x>n.3 emitalertlevel") << none << QStringList() << "n.3>x" + undefined;
    // The sender is decoded as UTF-8 but written back as Latin-1: the two bytes c3 a4 return as
    // the single byte e4.
    QTest::newRow("answer goes back in Latin-1") << QByteArray("z\xc3\xa4hler>n.3 Reset") << none
                                                 << QStringList() << "n.3>z\xe4hler" + undefined;

    // Answering an error answer would start an endless exchange with whoever sent it, this
    // node itself included when the sender names it.
    QTest::newRow("error answer") << QByteArray("x>n.3 Er: Undefined Command") << none
                                  << QStringList() << none;
    QTest::newRow("error answer from this node")
        << QByteArray("n.9>n.1 Er: Undefined Command") << none << QStringList() << none;
    QTest::newRow("command word Er without colon")
        << QByteArray("x>n.3 Er") << none << QStringList() << "n.3>x" + undefined;

    // Words starting with @ or _ are answers and events, and unknown ones are ignored. An unknown
    // word without such a mark, other than Er:, counts as a command and draws an error answer.
    QTest::newRow("unknown answer")
        << QByteArray("d>n.3 @Reset 1") << none << QStringList() << none;
    QTest::newRow("unknown event") << QByteArray("d>n.3 _Other") << none << QStringList() << none;
    QTest::newRow("no >") << QByteArray("no addresses here") << none << QStringList() << none;
    QTest::newRow("no blank after >") << QByteArray("d>n.3") << none << QStringList() << none;
    QTest::newRow("empty line") << QByteArray() << none << QStringList() << none;
    QTest::newRow("blanks only") << QByteArray(" \t  \r") << none << QStringList() << none;
}

void KovraDispatchTest::dispatchTable()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, signal);
    QFETCH(QStringList, fields);

    KovraRig rig;
    QVERIFY(rig.handshake());
    // QSignalSpy cannot be copied, so the vector holds pointers. The spies attach after the
    // handshake and see only what comes later.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QByteArrayList names { "AskEmitAlertLevel", "AnsIsBusy", "AnsGetValue", "EvChangedIsBusy",
                                 "EvChangedValue" };
    for (const QByteArray &name : names)
        spies.push_back(
            std::make_unique<QSignalSpy>(&rig.kovra, ("2" + name + "(SMsg)").constData()));

    QTEST(rig.exchange(line + '\n'), "answer");
    for (int i = 0; i < names.size(); ++i) {
        const QSignalSpy &spy = *spies.at(i);
        QCOMPARE(spy.count(), names.at(i) == signal ? 1 : 0);
        if (spy.isEmpty())
            continue;
        const SMsg msg = spy.at(0).at(0).value<SMsg>();
        QCOMPARE((QStringList { msg.sender, msg.receiver, msg.params }), fields);
        // The line field holds the decoded text with outer whitespace gone and inner runs reduced
        // to one blank, so the row with CR, tab and blanks gives d>n.3 @IsBusy 0.
        QCOMPARE(msg.line, QString::fromUtf8(line).simplified());
    }
}

void KovraDispatchTest::linesOfOneReadInOrder()
{
    KovraRig rig;
    QVERIFY(rig.handshake());
    // Three whole lines and the start of a fourth go out together. With ConnectionIsReady that
    // makes four events; the unfinished _Chan has to wait for its newline, neither handled nor
    // lost.
    rig.peer.send("d>n.1 @IsBusy 0\nd.c>n.1 @GetValue 7\nx>n.1 EmitAlertLevel\nd>n.1 _Chan");
    QTRY_COMPARE(rig.events.size(), 4);
    QCOMPARE(rig.events,
             (QStringList { "ConnectionIsReady", "AnsIsBusy d>n.1 @IsBusy 0",
                            "AnsGetValue d.c>n.1 @GetValue 7",
                            "AskEmitAlertLevel x>n.1 EmitAlertLevel" }));
    QCOMPARE(rig.exchange("gedIsBusy 1\n"), QByteArray());
    QCOMPARE(rig.events.mid(4), QStringList { "EvChangedIsBusy d>n.1 _ChangedIsBusy 1" });
}

void KovraDispatchTest::linesSplitAnywhere()
{
    KovraRig rig;
    QVERIFY(rig.handshake());
    const QByteArray stream("d>n.1 @IsBusy 0\r\nd.c>n.1 @GetValue 7\nx>n.1 Reset\n");
    const QStringList expected { "AnsIsBusy d>n.1 @IsBusy 0", "AnsGetValue d.c>n.1 @GetValue 7" };
    const QTcpSocket *client = rig.kovra.findChild<QTcpSocket *>();
    QVERIFY(client);
    // The loop stops one short of the full length, so the second part holds at least the last
    // newline and the error answer falls into the exchange below at each cut.
    for (int cut = 1; cut < stream.size(); ++cut) {
        rig.events.clear();
        const QByteArray first = stream.left(cut);
        rig.peer.send(first);
        // The client has read the whole first part before the rest is sent, so that the two
        // arrive apart: its whole lines are handled, and the rest of it waits in the socket.
        const int whole = first.lastIndexOf('\n') + 1;
        // The first two lines are the ones that emit.
        const int handled = std::min(int(first.count('\n')), 2);
        // At cut 20 the first part is the 17 bytes of line one plus d.c, so the wait ends with 3
        // bytes unread and one event. Without a newline lastIndexOf gives -1, whole is 0 and the
        // entire part stays unread.
        QVERIFY2(waitUntil(
                     [&] {
                         return client->bytesAvailable() == cut - whole
                             && rig.events.size() == handled;
                     },
                     5000),
                 qPrintable(QString("cut at %1").arg(cut)));
        const QByteArray written = rig.exchange(stream.mid(cut));
        QVERIFY2(rig.events == expected, qPrintable(QString("cut at %1").arg(cut)));
        QVERIFY2(written == "n.1>x Er: Undefined Command\n",
                 qPrintable(QString("cut at %1").arg(cut)));
    }
}

// The part before the zero byte is handled as if it were the whole line, and the rest up to the
// newline is discarded. The rows thus end up as a shorter parameter, an unknown answer, a line
// without a blank, an unknown command and an empty line. Sizes are spelled out because a
// QByteArray built from a bare literal would end at the zero byte.
void KovraDispatchTest::zeroByteCutsTheLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("inside the parameters")
        << QByteArray("d.c>n.3 @GetValue 12\0 34 >x Reset", 33)
        << QStringList { "AnsGetValue d.c>n.3 @GetValue 12" } << QByteArray();
    QTest::newRow("inside the command word")
        << QByteArray("d>n.3 @IsBu\0sy 1", 16) << QStringList() << QByteArray();
    QTest::newRow("inside the receiver")
        << QByteArray("x>n.3\0 EmitAlertLevel", 21) << QStringList() << QByteArray();
    QTest::newRow("command cut short") << QByteArray("x>n.3 EmitAlert\0Level", 21) << QStringList()
                                       << QByteArray("n.3>x Er: Undefined Command\n");
    QTest::newRow("first byte") << QByteArray("\0x>n.3 Reset", 12) << QStringList() << QByteArray();
}

void KovraDispatchTest::zeroByteCutsTheLine()
{
    QFETCH(QByteArray, line);
    KovraRig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();
    QTEST(rig.exchange(line + '\n'), "answer");
    QTEST(rig.events, "events");
}

void KovraDispatchTest::overlongLinesDroppedWhole_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QStringList>("events");

    // Every long line here would be answered, or would emit, if any piece of it were taken
    // as a line of its own.
    const auto padded = [](const QByteArray &head, int size, const QByteArray &tail) {
        // Fills up to size bytes in total, with a newline in tail included: for size 4000, an
        // 18-byte head and a 1-byte tail leave 3981. Size must not be less than head and tail
        // together.
        return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    };
    const QByteArray atLimit = padded("d.c>n.3 @GetValue ", 4000, "\n");
    QTest::newRow("4000 bytes with the newline is a line")
        << QByteArrayList { atLimit }
        << QStringList { "AnsGetValue " + QString::fromLatin1(atLimit.chopped(1)) };
    QTest::newRow("one byte more is dropped")
        << QByteArrayList { padded("x>n.3 EmitAlertLevel ", 4001, "\n") } << QStringList();
    QTest::newRow("its tail reads like a command")
        << QByteArrayList { padded("x>n.3 EmitAlertLevel ", 4000, "") + "y>n.3 Reset\n" }
        << QStringList();
    QTest::newRow("a line behind it in the same read")
        << QByteArrayList { padded("x>n.3 Reset ", 9000, "\n") + "d>n.3 @IsBusy 0\n" }
        << QStringList { "AnsIsBusy d>n.3 @IsBusy 0" };
    // The newline comes only with the third part, so the client has to remember across reads that
    // it is dropping a line, and has to stop dropping right behind that newline.
    QTest::newRow("spread over several reads")
        << QByteArrayList { padded("x>n.3 Reset ", 3000, ""), QByteArray(3000, 'b'),
                            "b y>n.3 Reset\nd>n.3 _ChangedIsBusy 1\n" }
        << QStringList { "EvChangedIsBusy d>n.3 _ChangedIsBusy 1" };
    QTest::newRow("newline alone in the last read")
        << QByteArrayList { padded("x>n.3 Reset ", 4500, ""), "\n" } << QStringList();
}

void KovraDispatchTest::overlongLinesDroppedWhole()
{
    QFETCH(QByteArrayList, parts);
    KovraRig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();
    for (int i = 0; i + 1 < parts.size(); ++i) {
        rig.peer.send(parts.at(i));
        // Gives the client time to read this part before the next is sent, so that the two do not
        // merge into one read.
        QTest::qWait(50);
    }
    QCOMPARE(rig.exchange(parts.last()), QByteArray());
    QTEST(rig.events, "events");
}

void KovraDispatchTest::floodWithoutNewlineStaysBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer holds on to freed memory");
#endif
    const qint64 before = residentBytes();
    if (before < 0)
        QSKIP("no /proc/self/statm to read the resident size from");
    KovraRig rig;
    QVERIFY(rig.handshake());
    rig.events.clear();

    const QByteArray chunk(256 * 1024, 'a');
    const int chunks = 256; // 64 MiB
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    // The time limit turns a client that stops reading into a failed comparison of sent with
    // chunks instead of an endless loop.
    while (sent < chunks && timer.elapsed() < 30000) {
        // The peer lives in this process too, so bytes queued in it would count towards the
        // measured growth. A new chunk is added only while less than one is waiting, which holds
        // the queue under 512 KiB.
        if (rig.peer.bytesToWrite() < chunk.size()) {
            rig.peer.send(chunk);
            ++sent;
        }
        QTest::qWait(1);
    }
    QCOMPARE(sent, chunks);
    QTRY_COMPARE(rig.peer.bytesToWrite(), qint64(0));
    QTest::qWait(100);
    const qint64 grown = residentBytes() - before;
    // A client that kept the unfinished line would grow by the 64 MiB sent. Half of that leaves
    // room for socket buffers and allocator overhead.
    QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString("grew by %1 bytes").arg(grown)));

    // The first newline ends the flood, which is dropped as an overlong line without an answer;
    // the line behind it must be handled as usual.
    QCOMPARE(rig.exchange("\nd>n.3 @IsBusy 0\n"), QByteArray());
    QCOMPARE(rig.events, QStringList { "AnsIsBusy d>n.3 @IsBusy 0" });
}

QTEST_GUILESS_MAIN(KovraDispatchTest)
#include "tst_kovradispatch.moc"
