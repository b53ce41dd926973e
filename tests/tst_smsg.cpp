/*
 * Checks how a protocol line is taken apart into an SMsg record and how LineLayout writes lines
 * for the wire. Parse cleans up the blanks of a line, splits it into sender, receiver, command and
 * params, and sorts it by the first character of the command. One table of lines serves two tests:
 * one compares each field with the expected value, the other checks that a record used again
 * equals a fresh one. The last tests compare written lines byte by byte, including an answer built
 * from a parsed message.
 */
#include "client/LineLayout.h"
#include "client/SMsg.h"

#include <QtTest>

class SMsgTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void commandTableMatchesExactly_data();
    void commandTableMatchesExactly();
    void reuseKeepsNothingOfTheLastLine();
    void reusedRecordAndItsCopies_data();
    void reusedRecordAndItsCopies();
    void layouts_data();
    void layouts();
    void answerSwapsAddresses();
};

// The kind follows from the command: @ makes an answer, _ an event, anything else a request, and a
// line without both addresses is malformed. The code is a separate matter: a well-formed line with
// an unknown command keeps its kind and gets NoCommand.
void SMsgTest::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("senderParts"); // sender, node, sub
    QTest::addColumn<QStringList>("receiverParts"); // receiver, node, sub
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("paramList");

    // Only the last dot separates the sub, so a.b.c is the node a.b with the sub c.
    QTest::newRow("answer, split at the last dot")
        << "a.b.c>d.e @GetValue 12"
        << "a.b.c>d.e @GetValue 12" << int(SMsg::Ans) << int(SMsg::GetValue)
        << QStringList { "a.b.c", "a.b", "c" } << QStringList { "d.e", "d", "e" } << "@GetValue"
        << "12" << QStringList { "12" };
    // Blanks at the ends go, and each run of blanks, tabs or CR inside becomes one blank.
    QTest::newRow("simplified: blanks, tab, CR")
        << "  a>b\tEmitAlertLevel   \r"
        << "a>b EmitAlertLevel" << int(SMsg::Ask) << int(SMsg::EmitAlertLevel)
        << QStringList { "a", "a", "" } << QStringList { "b", "b", "" } << "EmitAlertLevel"
        << "" << QStringList();
    QTest::newRow("event, params simplified")
        << "a>d _ChangedValue 1   2"
        << "a>d _ChangedValue 1 2" << int(SMsg::Ev) << int(SMsg::ChangedValue)
        << QStringList { "a", "a", "" } << QStringList { "d", "d", "" } << "_ChangedValue"
        << "1 2" << QStringList { "1", "2" };
    QTest::newRow("busy answer") << "d>n.3 @IsBusy 1"
                                 << "d>n.3 @IsBusy 1" << int(SMsg::Ans) << int(SMsg::IsBusy)
                                 << QStringList { "d", "d", "" } << QStringList { "n.3", "n", "3" }
                                 << "@IsBusy"
                                 << "1" << QStringList { "1" };
    QTest::newRow("busy event") << "d>n.3 _ChangedIsBusy 0"
                                << "d>n.3 _ChangedIsBusy 0" << int(SMsg::Ev)
                                << int(SMsg::ChangedIsBusy) << QStringList { "d", "d", "" }
                                << QStringList { "n.3", "n", "3" } << "_ChangedIsBusy"
                                << "0" << QStringList { "0" };
    // Without a > nothing can be assigned, so the whole text is kept in params, but paramList
    // stays empty.
    QTest::newRow("no >") << "just words here"
                          << "just words here" << int(SMsg::Malformed) << int(SMsg::NoCommand)
                          << QStringList { "", "", "" } << QStringList { "", "", "" } << ""
                          << "just words here" << QStringList();
    // The sender is already known when the missing blank is found, so it is kept, and the rest of
    // the line goes to params.
    QTest::newRow("no blank after >")
        << "a.b>c"
        << "a.b>c" << int(SMsg::Malformed) << int(SMsg::NoCommand)
        << QStringList { "a.b", "a", "b" } << QStringList { "", "", "" } << ""
        << "c" << QStringList();
    QTest::newRow("empty line") << ""
                                << "" << int(SMsg::Malformed) << int(SMsg::NoCommand)
                                << QStringList { "", "", "" } << QStringList { "", "", "" } << ""
                                << "" << QStringList();
    // All before the first > is the sender, blanks included. The code is NoCommand because IsBusy
    // is only known with its @.
    QTest::newRow("blank in the sender")
        << "a b>c IsBusy"
        << "a b>c IsBusy" << int(SMsg::Ask) << int(SMsg::NoCommand)
        << QStringList { "a b", "a b", "" } << QStringList { "c", "c", "" } << "IsBusy"
        << "" << QStringList();
    // An empty address does not make a line malformed; the > and the blank after it are enough.
    QTest::newRow("empty receiver")
        << "a> b c"
        << "a> b c" << int(SMsg::Ask) << int(SMsg::NoCommand) << QStringList { "a", "a", "" }
        << QStringList { "", "", "" } << "b"
        << "c" << QStringList { "c" };
    QTest::newRow("second > belongs to the receiver")
        << "a>b>c _x"
        << "a>b>c _x" << int(SMsg::Ev) << int(SMsg::NoCommand) << QStringList { "a", "a", "" }
        << QStringList { "b>c", "b>c", "" } << "_x"
        << "" << QStringList();
    // The full address keeps its dot while the sub is empty, so only the full address tells "n."
    // from "n".
    QTest::newRow("trailing dot gives an empty sub")
        << "n.>d. GetValue"
        << "n.>d. GetValue" << int(SMsg::Ask) << int(SMsg::NoCommand)
        << QStringList { "n.", "n", "" } << QStringList { "d.", "d", "" } << "GetValue"
        << "" << QStringList();
    QTest::newRow("bare prefix") << "a>b @"
                                 << "a>b @" << int(SMsg::Ans) << int(SMsg::NoCommand)
                                 << QStringList { "a", "a", "" } << QStringList { "b", "b", "" }
                                 << "@"
                                 << "" << QStringList();
    // Params are split at blanks only, so a decimal comma stays inside its value.
    QTest::newRow("UTF-8 text") << QString::fromUtf8("zähler.1>n @GetValue 3,5 µs")
                                << QString::fromUtf8("zähler.1>n @GetValue 3,5 µs")
                                << int(SMsg::Ans) << int(SMsg::GetValue)
                                << QStringList { QString::fromUtf8("zähler.1"),
                                                 QString::fromUtf8("zähler"), "1" }
                                << QStringList { "n", "n", "" } << "@GetValue"
                                << QString::fromUtf8("3,5 µs")
                                << QStringList { "3,5", QString::fromUtf8("µs") };
}

void SMsgTest::parse()
{
    QFETCH(QString, input);
    QFETCH(int, kind);
    QFETCH(QStringList, senderParts);
    QFETCH(QStringList, receiverParts);

    SMsg msg;
    // Parse returns the kind that it also stores, and it changes its argument: input holds the
    // simplified text afterwards, which the next check relies on.
    QCOMPARE(msg.Parse(input), kind);
    QTEST(input, "line");
    QTEST(msg.line, "line");
    QCOMPARE(msg.kind, kind);
    // The code column has no effect for malformed rows; reusedRecordAndItsCopies still compares
    // their code with that of a fresh record.
    if (kind != SMsg::Malformed)
        QTEST(int(msg.code), "code");
    // The extra parentheses keep the macro from taking the commas of the list as separators
    // between its arguments.
    QCOMPARE((QStringList { msg.sender, msg.senderNode, msg.senderSub }), senderParts);
    QCOMPARE((QStringList { msg.receiver, msg.receiverNode, msg.receiverSub }), receiverParts);
    QTEST(msg.command, "command");
    QTEST(msg.params, "params");
    QTEST(msg.paramList, "paramList");
}

// A command is found only if the whole word matches, prefix and case included. The last rows are
// one letter longer and one letter shorter than a known word, to catch a comparison of beginnings.
void SMsgTest::commandTableMatchesExactly_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("code");
    QTest::newRow("EmitAlertLevel") << "x>n EmitAlertLevel" << int(SMsg::EmitAlertLevel);
    QTest::newRow("@IsBusy") << "x>n @IsBusy 0" << int(SMsg::IsBusy);
    QTest::newRow("@GetValue") << "x>n @GetValue 1" << int(SMsg::GetValue);
    QTest::newRow("_ChangedIsBusy") << "x>n _ChangedIsBusy 1" << int(SMsg::ChangedIsBusy);
    QTest::newRow("_ChangedValue") << "x>n _ChangedValue 1" << int(SMsg::ChangedValue);
    QTest::newRow("lower case") << "x>n emitalertlevel" << int(SMsg::NoCommand);
    QTest::newRow("wrong prefix") << "x>n @EmitAlertLevel" << int(SMsg::NoCommand);
    QTest::newRow("prefix missing") << "x>n IsBusy" << int(SMsg::NoCommand);
    QTest::newRow("longer word") << "x>n @GetValues 1" << int(SMsg::NoCommand);
    QTest::newRow("shorter word") << "x>n @GetValu 1" << int(SMsg::NoCommand);
}

void SMsgTest::commandTableMatchesExactly()
{
    QFETCH(QString, input);
    SMsg msg;
    msg.Parse(input);
    QTEST(int(msg.code), "code");
}

// The first line fills all fields, the second has no subs and no params, and the third has no
// addresses. Whatever a parse does not set anew would show up as a leftover.
void SMsgTest::reuseKeepsNothingOfTheLastLine()
{
    SMsg msg;
    QString first = QStringLiteral("a.b>c.d @GetValue 1 2 3");
    msg.Parse(first);
    QString second = QStringLiteral("x>y EmitAlertLevel");
    QCOMPARE(msg.Parse(second), int(SMsg::Ask));
    QCOMPARE(msg.senderSub, QString());
    QCOMPARE(msg.receiverSub, QString());
    QCOMPARE(msg.params, QString());
    QCOMPARE(msg.paramList, QStringList());
    QCOMPARE(int(msg.code), int(SMsg::EmitAlertLevel));

    // A malformed line leaves the parse early, yet it must still clear the addresses and the
    // command of the line before.
    QString third = QStringLiteral("no addresses");
    msg.Parse(third);
    QCOMPARE(msg.sender, QString());
    QCOMPARE(msg.receiver, QString());
    QCOMPARE(msg.command, QString());
}

namespace {

// Puts a whole record into one list, so that a single comparison covers all fields and a failure
// gives the index of the one that differs. The size of paramList is added because the joined text
// alone cannot tell an empty list from a list with one empty entry.
QStringList fieldsOf(const SMsg &msg)
{
    return QStringList { msg.sender,
                         msg.senderNode,
                         msg.senderSub,
                         msg.receiver,
                         msg.receiverNode,
                         msg.receiverSub,
                         msg.command,
                         msg.params,
                         msg.paramList.join(QLatin1Char('|')),
                         QString::number(msg.paramList.size()),
                         QString::number(msg.kind),
                         QString::number(msg.code),
                         msg.line };
}

QStringList freshParse(const QString &line)
{
    SMsg msg;
    // A copy, because Parse rewrites the string it is given.
    QString text = line;
    msg.Parse(text);
    return fieldsOf(msg);
}

} // namespace

void SMsgTest::reusedRecordAndItsCopies_data()
{
    // Uses the rows of parse again, so a line added there is tested here as well; only the input
    // column is read.
    parse_data();
}

// The client parses every line into the same record, whose fields keep their buffers from
// line to line, while a receiver may keep a copy: the record must read as a fresh one, and
// each copy as the record was when it was taken.
void SMsgTest::reusedRecordAndItsCopies()
{
    QFETCH(QString, input);
    // Fills each field and is longer than any line in the table, so a buffer that is reused
    // without being cut to its new length would give itself away.
    const QString earlier
        = QStringLiteral("a longer.sender.name>some.receiver.9 @GetValue 1 22 333");
    SMsg reused;
    QString text = earlier;
    reused.Parse(text);
    // Copied Qt strings share their buffer until one of them is changed. If a parse wrote into
    // that buffer without detaching first, this copy would change along with the record.
    const SMsg copy = reused;

    text = input;
    reused.Parse(text);
    QCOMPARE(fieldsOf(reused), freshParse(input));
    QCOMPARE(fieldsOf(copy), freshParse(earlier));

    // The same check the other way round: the copy now holds the short line while the record grows
    // back to the long one.
    const SMsg second = reused;
    text = earlier;
    reused.Parse(text);
    QCOMPARE(fieldsOf(reused), freshParse(earlier));
    QCOMPARE(fieldsOf(second), freshParse(input));
}

void SMsgTest::layouts_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    const QString n = QStringLiteral("n");
    QTest::newRow("message without params")
        << LineLayout::message(n, "3", "d", "GetValue", QString())
        << QByteArray("n.3>d GetValue\n");
    QTest::newRow("message with params")
        << LineLayout::message(n, "3", "d", "SetTimerPreset", "1e+06")
        << QByteArray("n.3>d SetTimerPreset 1e+06\n");
    // message writes the dot even if the sub is empty, and parsing "n." gives the node n with an
    // empty sub again. toSystem leaves the dot out in that case.
    QTest::newRow("message from an empty sub keeps the dot")
        << LineLayout::message(n, QString(), "d", "GetValue", QString())
        << QByteArray("n.>d GetValue\n");
    QTest::newRow("to System without sub")
        << LineLayout::toSystem(n, QString(), "t") << QByteArray("n>System t\n");
    QTest::newRow("to System from a sub")
        << LineLayout::toSystem(n, "3", "flgon d") << QByteArray("n.3>System flgon d\n");
    // The umlaut must go out as the single byte e4, not as the two bytes it has in UTF-8.
    QTest::newRow("Latin-1 on the wire")
        << LineLayout::toSystem(n, QString(), QString::fromUtf8("Zähler"))
        << QByteArray("n>System Z\xe4hler\n");
}

void SMsgTest::layouts()
{
    QFETCH(QByteArray, written);
    QTEST(written, "expected");
}

// The receiver of the request, with its sub, becomes the sender of the answer. Neither the command
// Reset nor its params are repeated; the given text follows the addresses directly.
void SMsgTest::answerSwapsAddresses()
{
    SMsg msg;
    QString line = QStringLiteral("x>n.3 Reset 1 2");
    msg.Parse(line);
    QCOMPARE(LineLayout::answer(msg, QStringLiteral("Er: Undefined Command")),
             QByteArray("n.3>x Er: Undefined Command\n"));
}

// Parsing and layout work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(SMsgTest)
#include "tst_smsg.moc"
