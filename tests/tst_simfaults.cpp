/*
 * Checks the fault parser and the line generators directly, without a server or a socket. Fault
 * texts go through parseFaultPlan, and the resulting plan or error is compared field by field.
 * Generated lines go through asReceived, which turns the raw bytes into an SMsg as a client would,
 * so the tests judge what a client would understand and not just the bytes. FaultLines::trapValue
 * marks the false value that must not get through.
 */
#include "client/SMsg.h"
#include "sim/FaultLines.h"
#include "sim/FaultPlan.h"

#include <QRandomGenerator>
#include <QtTest>

// The simulated server's faults: how they are asked for, and the lines they slip in, which
// must look dangerous enough to catch a client that takes what it should drop.
class SimFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void faultPlan();
    void badFaults_data();
    void badFaults();

    void garbageIsNeverAMessage();
    void zeroBytesLeaveNothingToTake();
    void overlongLineHidesAWholeAnswer();
    void burstAlternatesPerChannel();
    void floodLinesAreLongUnknownCommands();
};

namespace {

// The record a client makes of a line: cut at the first zero byte, decoded, parsed.
SMsg asReceived(const QByteArray &line)
{
    // The line must end in its newline, as chop removes the last byte unseen. For "ab", a zero
    // byte, "cd" and a newline, the text parsed is "ab".
    QByteArray bytes = line;
    bytes.chop(1);
    const int zero = bytes.indexOf('\0');
    QString text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    SMsg msg;
    msg.Parse(text);
    return msg;
}

} // namespace

void SimFaultsTest::faultPlan()
{
    QString error;
    const FaultPlan plan
        = parseFaultPlan({ "refuse", "no-confirm", "close-mid-line", "byte-by-byte", "delay=250",
                           "drop=@GetValue:3", "garbage", "zero-bytes=7", "overlong=2", "burst=500",
                           "burst-after=300", "burst-every=700", "no-read" },
                         &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(plan.refuse && plan.noConfirm && plan.byteByByte && plan.noRead);
    // Given without a number, close-mid-line stands for 10, and garbage further down for 5.
    QCOMPARE(plan.closeMidLineAfter, 10);
    QCOMPARE(plan.delayMs, 250);
    QCOMPARE(plan.dropCommand, QStringLiteral("@GetValue"));
    QCOMPARE(plan.dropOccurrence, 3);
    QCOMPARE(plan.garbageEvery, 5);
    QCOMPARE(plan.zeroBytesEvery, 7);
    QCOMPARE(plan.overlongEvery, 2);
    QCOMPARE(plan.burstSize, 500);
    QCOMPARE(plan.burstAfterMs, 300);
    QCOMPARE(plan.burstEveryMs, 700);

    // The same error string is passed again, and an empty list must leave it empty. Zero means off
    // for the counts summed below.
    const FaultPlan none = parseFaultPlan({}, &error);
    QVERIFY(error.isEmpty());
    QVERIFY(!none.refuse && !none.noConfirm && !none.byteByByte && !none.noRead);
    QCOMPARE(none.closeMidLineAfter + none.delayMs + none.dropOccurrence + none.garbageEvery
                 + none.zeroBytesEvery + none.overlongEvery + none.burstSize,
             0);
    // Without a number after the colon, the first occurrence is dropped.
    QCOMPARE(parseFaultPlan({ "drop=@IsBusy" }, &error).dropOccurrence, 1);
    QCOMPARE(parseFaultPlan({ "burst" }, &error).burstSize, 10000);
    // The burst times have defaults even when no burst is asked for; burstSize 0 is what keeps it
    // off.
    QCOMPARE(none.burstAfterMs, 2000);
    QCOMPARE(none.burstEveryMs, 5000);
}

void SimFaultsTest::badFaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << "flood";
    QTest::newRow("delay without time") << "delay";
    QTest::newRow("zero count") << "garbage=0";
    QTest::newRow("negative count") << "burst=-1";
    QTest::newRow("not a number") << "close-mid-line=soon";
    QTest::newRow("value for a switch") << "refuse=1";
    QTest::newRow("value for no-read") << "no-read=1";
    QTest::newRow("drop without word") << "drop=";
    QTest::newRow("drop of the 0th") << "drop=@GetValue:0";
    QTest::newRow("burst-every without time") << "burst-every";
    QTest::newRow("burst-every of 0 ms") << "burst-every=0";
    QTest::newRow("burst-after without time") << "burst-after";
}

// The valid "refuse" comes first, so the error has to pick out the wrong entry. It quotes the
// entry whole, value included: "Unknown fault 'garbage=0'."
void SimFaultsTest::badFaults()
{
    QFETCH(QString, text);
    QString error;
    parseFaultPlan({ "refuse", text }, &error);
    QCOMPARE(error, QStringLiteral("Unknown fault '%1'.").arg(text));
}

void SimFaultsTest::garbageIsNeverAMessage()
{
    // The fixed seed makes each run test the same 2000 lines, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray line = FaultLines::garbage(random);
        // The size includes the newline, so the content is 1 to 200 bytes. A newline anywhere
        // earlier would split the line in two for the client.
        QVERIFY(line.size() >= 2 && line.size() <= 201);
        QCOMPARE(line.indexOf('\n'), line.size() - 1);
        QVERIFY(!line.contains('>'));
        QCOMPARE(asReceived(line).kind, int(SMsg::Malformed));
    }
}

void SimFaultsTest::zeroBytesLeaveNothingToTake()
{
    for (int n = 0; n < 2; ++n) {
        const QByteArray line
            = FaultLines::zeroBytes(QStringLiteral("Ct.A"), QStringLiteral("Pelun"), n);
        QVERIFY(line.contains('\0'));
        // The trap value must be in the raw bytes but gone from the parsed line. Without this
        // check, a line that never held it would pass the test as well.
        QVERIFY(line.contains(QByteArray::number(FaultLines::trapValue)));
        const SMsg msg = asReceived(line);
        QVERIFY2(msg.code == SMsg::NoCommand || msg.kind == SMsg::Malformed, qPrintable(msg.line));
        QVERIFY(!msg.line.contains(QString::number(FaultLines::trapValue)));
    }
}

void SimFaultsTest::overlongLineHidesAWholeAnswer()
{
    // The newline must be the last byte only, or the client would see several short lines instead
    // of one overlong one.
    const QByteArray line = FaultLines::overlong(QStringLiteral("Ct.A"), QStringLiteral("Pelun"));
    QCOMPARE(line.indexOf('\n'), line.size() - 1);
    QVERIFY(line.size() > 4000);
    // Taken in pieces of 4000 bytes, the second piece is an answer of its own.
    const SMsg tail = asReceived(line.mid(4000));
    QCOMPARE(tail.code, int(SMsg::GetValue));
    QCOMPARE(tail.sender, QStringLiteral("Ct.A"));
    QCOMPARE(tail.params, QString::number(FaultLines::trapValue));
}

void SimFaultsTest::burstAlternatesPerChannel()
{
    const QStringList channels { "Ct.A", "Ct.B" };
    const int size = 8;
    QStringList seen;
    for (int k = 0; k < size; ++k) {
        const SMsg msg
            = asReceived(FaultLines::burstLine(channels, QStringLiteral("Pelun"), k, size));
        QCOMPARE(msg.code, int(SMsg::GetValue));
        QCOMPARE(msg.receiver, QStringLiteral("Pelun"));
        seen << msg.sender + QLatin1Char(' ') + msg.params;
    }
    // The values are k + 1, with size added for every second pair: k = 2 gives 3 + 8 = 11, k = 4
    // gives 5. So Ct.A goes 1, 11, 5, 15, and no value repeats the one before it on its channel.
    QCOMPARE(seen,
             (QStringList { "Ct.A 1", "Ct.B 2", "Ct.A 11", "Ct.B 12", "Ct.A 5", "Ct.B 6", "Ct.A 15",
                            "Ct.B 16" }));
}

// Each line of the no-read flood is a whole line to the client, a command it does not know,
// from a sender so long that the client's error answer to it is nearly as long.
void SimFaultsTest::floodLinesAreLongUnknownCommands()
{
    const QByteArray line = FaultLines::unknownCommand(QStringLiteral("Pelun"), 3);
    QVERIFY(line.endsWith('\n'));
    // Kept below 4000 bytes, the size at which the overlong test cuts its line, while the sender
    // alone takes more than 3800.
    QVERIFY(line.size() < 4000);
    QCOMPARE(line.count('\n'), 1);
    const SMsg msg = asReceived(line);
    QCOMPARE(msg.kind, qint32(SMsg::Ask));
    QCOMPARE(msg.receiver, QStringLiteral("Pelun"));
    QCOMPARE(msg.command, QStringLiteral("Flood"));
    QVERIFY(msg.sender.size() > 3800);
    // The number goes into the line, so successive flood lines differ.
    QVERIFY(FaultLines::unknownCommand(QStringLiteral("Pelun"), 4) != line);
}

// No application object is needed, as nothing here uses an event loop.
QTEST_APPLESS_MAIN(SimFaultsTest)
#include "tst_simfaults.moc"
