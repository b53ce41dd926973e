/*
 * Runs a Session against a peer that plays the server, with a key file and a configuration written
 * for the test. The peer comes first because its port goes into the configuration, and the session
 * must be set up before it connects. One reading, 9 on d.b, is then followed through channel
 * state, alarm board and journal, and its acknowledgement must show in the last two.
 */
#include "IniFile.h"
#include "PeerSession.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "journal/AlarmJournal.h"
#include "session/AlarmBoard.h"
#include "session/Session.h"

#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

// Both modules share these levels. A value of 9 lies within 8 to 100 and so is at level 2, which
// gives the "C 2 9" in the alert that the test expects on the wire.
const QByteArray modules = "ModuleNames=P, C\nMonitorCycle=1000\n"
                           "[P]\ntype=CT08\nid=P\ndriver=d\nch=a\nparent=1\nfull_scale=10\n"
                           "[C]\ntype=CT08\nid=C\ndriver=d\nch=b\nfull_scale=10\n"
                           "[Levels]\nLevelNames=Ok, Alarm\n"
                           "[Ok]\nLevel=1\nRange=0, 8\n"
                           "[Alarm]\nLevel=2\nRange=8, 100\nBrink=1\nCycle=500\n"
                           "EventOnActivated=1\n";

} // namespace

// The whole session, from the configuration to the wire and the alarms, in a program that
// links no widgets (its configure-time check holds it to that) on an application without a
// display platform.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void runsWithoutWidgets();
};

void SessionTest::runsWithoutWidgets()
{
    PeerSession server;
    IniFile config { QByteArray() };
    // The configuration names the key without its ".key" suffix, while the file on disk carries
    // it.
    const QString keyBase = config.folder() + QStringLiteral("/Pelun");
    config.writeBeside(QStringLiteral("Pelun.key"), "s0 s1\n");
    config.writeBeside(
        QStringLiteral("Pelun.ini"),
        "[General]\nKovra IP=127.0.0.1\nKovra Port=" + server.peer.portText().toUtf8()
            + "\nName on Kovra=Pelun\nKey File=" + keyBase.toUtf8() + "\n" + modules);
    Session session(config.path());
    QString problem;
    QVERIFY2(session.setUp(&problem), qPrintable(problem));
    QCOMPARE(session.channels().size(), 2);
    QCOMPARE(session.channels().at(1)->identity().chAddress, QStringLiteral("d.b"));

    session.connectToServer();
    QVERIFY(server.handshake("Pelun s1\n"));
    bool ok = false;
    QCOMPARE(server.exchange(QByteArray(), &ok).size(), 5);
    QVERIFY(ok);
    QCOMPARE(server.exchange("d>Pelun _ChangedIsBusy 0\nd.b>Pelun.C @GetValue 9\n"),
             (Lines { "Pelun.P>d.a GetValue\n", "Pelun.C>d.b GetValue\n",
                      "Pelun>System _LevelAlert C 2 9\n" }));

    const ChannelState *state = session.channels().at(1)->state();
    QCOMPARE(state->displayValue(), 9.0);
    QCOMPARE(state->levelAlertsSent(), 1ULL);
    QCOMPARE(session.alarms()->unacknowledgedCount(), 1);
    // Below the entry, the monitor's start.
    QCOMPARE(session.journal()->rowCount(), 2);
    // Row 0 is the newest, so the monitor's start, journalled first, has moved down to row 1.
    QCOMPARE(session.journal()->eventAt(1).kind, AlarmEvent::Kind::MonitorStarted);
    QCOMPARE(session.journal()->eventAt(0).moduleName, QStringLiteral("C"));
    QCOMPARE(session.journal()->eventAt(0).kind, AlarmEvent::Kind::Entered);
    session.alarms()->acknowledgeAll();
    QCOMPARE(session.alarms()->unacknowledgedCount(), 0);
    QCOMPARE(session.journal()->eventAt(0).kind, AlarmEvent::Kind::Acknowledged);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
