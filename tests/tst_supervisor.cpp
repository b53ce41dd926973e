#include "KovraRig.h"
#include "client/Kovra.h"
#include "clock/ManualClock.h"
#include "loopback/BoundedWait.h"
#include "session/ConnectionSupervisor.h"
#include "session/ConnectionWatch.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The loss of a login that the server closed at once; the client is "n".
const QString refusedLogin = QStringLiteral(
    "closed right after the handshake: a wrong key, or the node name 'n' already logged in");

// A server that takes every connection up to one point and then drops it, as a server does
// that refuses the key, or takes it and then goes away.
class DroppingServer : public QObject
{
public:
    enum class Ending {
        RefuseKey, // closes after the reply, without a confirmation
        AtConfirmation, // confirms, and closes at once
        AfterALine, // confirms, sends one line, and closes
        Holds, // confirms and keeps the connection until dropAll()
        NoChallenge, // never says a word
        NoConfirmation, // takes the reply and never confirms
    };

    explicit DroppingServer(Ending ending, const QByteArray &challenge = "0\n")
        : ending(ending)
        , challenge(challenge)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, &DroppingServer::take);
    }

    QString portText() const { return QString::number(server.serverPort()); }
    int connections() const { return taken; }

    void dropAll()
    {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->disconnectFromHost();
    }

private:
    void take()
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++taken;
            socket->setParent(this);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (ending == Ending::NoChallenge)
                continue;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            socket->write(challenge);
        }
    }

    void answer(QTcpSocket *socket)
    {
        if (!socket->canReadLine())
            return;
        socket->readAll();
        if (ending == Ending::NoConfirmation)
            return;
        if (ending != Ending::RefuseKey)
            socket->write("Welcome\n");
        if (ending == Ending::AfterALine)
            socket->write("d>n.3 @IsBusy 0\n");
        if (ending != Ending::Holds)
            socket->disconnectFromHost();
    }

    const Ending ending;
    const QByteArray challenge;
    QTcpServer server;
    int taken = 0;
};

using Ending = DroppingServer::Ending;

} // namespace

Q_DECLARE_METATYPE(Ending)

namespace {

// The supervisor's own times: the interval of 1 s, a minute's longest wait, the login limit and
// the steady time of 10 s; the test's clock goes through them in no time.
const ConnectionSupervisor::Timing timing { 1000 };

QStringList connectionWarnings;
QtMessageHandler nextHandler = nullptr;

void keepConnectionWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "pelun.connection") == 0)
        connectionWarnings.append(text);
    nextHandler(type, context, text);
}

// The client "n" on its own key file, pointed at the server, with its supervisor and the watch
// that puts the connection into words, all on the test's clock. Each loss is kept with the
// wait the supervisor then chose.
class Rig
{
public:
    explicit Rig(const QString &port)
    {
        setUpTestClient(kovra, dir, port);
        kovra.setClock(&clock);
        // After the supervisor's own: its choice of the next attempt is made by then.
        QObject::connect(&kovra, &Kovra::LinkStateChanged, [this](Kovra::LinkState state) {
            if (state == Kovra::LinkState::Lost)
                losses.append({ supervisor.nextAttemptNumber(),
                                clock.wallTime().msecsTo(supervisor.nextAttemptAt()) });
            else if (state == Kovra::LinkState::LoggedIn)
                ++logins;
        });
    }

    bool waitForLosses(int count)
    {
        return waitUntil([&] { return losses.size() >= count; }, 5000);
    }
    bool waitForLogins(int count)
    {
        return waitUntil([&] { return logins >= count; }, 5000);
    }
    bool waitForLink(Kovra::LinkState state)
    {
        return waitUntil([&] { return kovra.linkState() == state; }, 5000);
    }
    // The wait chosen at the last loss goes by: the next attempt starts.
    void waitForTheNextAttempt() { clock.advance(losses.last().waitMs); }

    struct Loss
    {
        int nextAttempt;
        qint64 waitMs;
    };

    ManualClock clock;
    QTemporaryDir dir;
    Kovra kovra;
    ConnectionSupervisor supervisor { &kovra, timing, &clock };
    ConnectionWatch watch { &kovra, QStringLiteral("n"), &supervisor, &clock };
    QList<Loss> losses;
    int logins = 0;
};

} // namespace

// The supervisor against servers that drop every connection: how often it comes back, when it
// starts its wait over, and what the operator reads of each kind of loss.
class SupervisorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void droppedConnectionsBackOff_data();
    void droppedConnectionsBackOff();
    void goodConnectionStartsTheWaitOver_data();
    void goodConnectionStartsTheWaitOver();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void lossesInWords_data();
    void lossesInWords();
    void challengeThatIsNoNumber();
};

void SupervisorTest::initTestCase()
{
    nextHandler = qInstallMessageHandler(keepConnectionWarnings);
}

void SupervisorTest::init()
{
    connectionWarnings.clear();
}

void SupervisorTest::droppedConnectionsBackOff_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("key refused") << Ending::RefuseKey;
    QTest::newRow("key taken, closed at the confirmation") << Ending::AtConfirmation;
    QTest::newRow("key taken, closed after a line") << Ending::AfterALine;
}

// Waits of 1, 2, 4, 8, 16 and 32 s: six connections in the first minute, the first one
// included, whatever the server did before it dropped them. Starting over at each login made
// it one a second. The clock goes a second at a time; each connection that starts is dropped
// before it moves on.
void SupervisorTest::droppedConnectionsBackOff()
{
    QFETCH(Ending, ending);
    DroppingServer server(ending);
    Rig rig(server.portText());
    rig.kovra.ConnectToKovra();
    for (int second = 0; second < 60; ++second) {
        QVERIFY(rig.waitForLink(Kovra::LinkState::Lost));
        rig.clock.advance(1000);
    }
    QCOMPARE(server.connections(), 6);
    QCOMPARE(rig.losses.size(), 6);
    for (int i = 0; i < rig.losses.size(); ++i) {
        QCOMPARE(rig.losses.at(i).nextAttempt, i + 1);
        QCOMPARE(rig.losses.at(i).waitMs, qint64(timing.intervalMs) << i);
    }
}

void SupervisorTest::goodConnectionStartsTheWaitOver_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<int>("heldMs"); // how long the third connection stays logged in
    QTest::addColumn<int>("nextAttempt");
    QTest::addColumn<qint64>("waitMs");
    QTest::newRow("a value came") << true << 0 << 1 << qint64(1000);
    QTest::newRow("logged in for the steady time") << false << 10000 << 1 << qint64(1000);
    QTest::newRow("logged in for a moment less") << false << 9999 << 3 << qint64(4000);
}

void SupervisorTest::goodConnectionStartsTheWaitOver()
{
    QFETCH(bool, value);
    QFETCH(int, heldMs);
    DroppingServer server(Ending::Holds);
    Rig rig(server.portText());
    rig.kovra.ConnectToKovra();
    // Two connections that bring nothing: the wait grows.
    for (int i = 1; i <= 2; ++i) {
        QVERIFY(rig.waitForLogins(i));
        server.dropAll();
        QVERIFY(rig.waitForLosses(i));
        QCOMPARE(rig.losses.at(i - 1).nextAttempt, i);
        QCOMPARE(rig.losses.at(i - 1).waitMs, qint64(timing.intervalMs) << (i - 1));
        rig.waitForTheNextAttempt();
    }

    QVERIFY(rig.waitForLogins(3));
    if (value)
        rig.supervisor.valueArrived();
    rig.clock.advance(heldMs);
    server.dropAll();
    QVERIFY(rig.waitForLosses(3));
    QTEST(rig.losses.at(2).nextAttempt, "nextAttempt");
    QTEST(rig.losses.at(2).waitMs, "waitMs");
}

void SupervisorTest::silentServerTimesOut_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("no challenge") << Ending::NoChallenge;
    QTest::newRow("no confirmation") << Ending::NoConfirmation;
}

// A server that takes the connection and never logs the client in is dropped at the login
// limit, and not a moment before.
void SupervisorTest::silentServerTimesOut()
{
    QFETCH(Ending, ending);
    DroppingServer server(ending);
    Rig rig(server.portText());
    rig.kovra.ConnectToKovra();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QVERIFY(rig.waitForLink(Kovra::LinkState::AwaitingChallenge));
        rig.clock.advance(timing.loginLimitMs - 1);
        QCOMPARE(rig.kovra.linkState(), Kovra::LinkState::AwaitingChallenge);
        rig.clock.advance(1);
        QVERIFY(rig.waitForLosses(attempt));
        QVERIFY(rig.watch.statusText().contains(
            QStringLiteral("last loss: timed out waiting for the server to log in")));
        if (attempt == 1)
            rig.waitForTheNextAttempt();
    }
    QCOMPARE(server.connections(), 2);
}

void SupervisorTest::lossesInWords_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("loss");
    QTest::newRow("key refused") << Ending::RefuseKey << refusedLogin;
    QTest::newRow("closed at the confirmation") << Ending::AtConfirmation << refusedLogin;
    QTest::newRow("closed after a line") << Ending::AfterALine << "closed by the server";
}

void SupervisorTest::lossesInWords()
{
    QFETCH(Ending, ending);
    QFETCH(QString, loss);
    DroppingServer server(ending);
    Rig rig(server.portText());
    rig.kovra.ConnectToKovra();
    QVERIFY(rig.waitForLosses(1));
    const QString status = rig.watch.statusText();
    QVERIFY2(status.startsWith(QStringLiteral("reconnecting \u00b7 blind since ")),
             qPrintable(status));
    QVERIFY2(
        status.contains(QStringLiteral(" \u00b7 last loss: ") + loss + " \u00b7 attempt 1 at "),
        qPrintable(status));
    QVERIFY(connectionWarnings.isEmpty());
}

// The challenge is read as 0, as ever, and the first key goes out; the operator is told, in
// the status line and in one warning, without the key.
void SupervisorTest::challengeThatIsNoNumber()
{
    DroppingServer server(Ending::RefuseKey, "ab\x01 c\r\n");
    Rig rig(server.portText());
    rig.kovra.ConnectToKovra();
    QVERIFY(rig.waitForLosses(1));
    const QString note
        = QStringLiteral("the server's challenge 'ab? c' is not a number; key 0 was sent");
    QCOMPARE(connectionWarnings, QStringList { note });
    const QString status = rig.watch.statusText();
    QVERIFY2(status.contains(refusedLogin + QStringLiteral(" \u00b7 ") + note), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("k0")));
    // The next attempt starts without it, and tells it again when it is so again.
    rig.waitForTheNextAttempt();
    QVERIFY(rig.waitForLosses(2));
    QCOMPARE(connectionWarnings.size(), 2);
}

QTEST_GUILESS_MAIN(SupervisorTest)
#include "tst_supervisor.moc"
