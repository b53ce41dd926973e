#pragma once

#include "sim/FaultPlan.h"
#include "sim/LineDelivery.h"
#include "sim/LineSplitter.h"

#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

class QTcpSocket;

// One client's TCP connection: the challenge and the reply to it, then the client's lines.
// Every byte the server sends to this client goes through writeLine, the one place where the
// delivery to a client is shaped: the faults of the plan are made there.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    // Takes the socket over and sends it the challenge number at once. `channels` are the
    // addresses that the value answers of the faults come from.
    ClientConnection(QTcpSocket *socket, int challenge, const FaultPlan &faults,
                     const QStringList &channels, QObject *parent = nullptr);

    int challenge() const { return challengeNumber; }
    QString name() const { return clientName; }
    // host:port of the client's end, for the log.
    QString peer() const { return peerAddress; }
    bool isAccepted() const { return state == State::Accepted; }

    // One complete line, newline included.
    void writeLine(const QByteArray &line);

    void accept(const QString &name);
    // Closes the connection; nothing more that the client sent is looked at.
    void refuse();

signals:
    // The reply to the challenge: the first line the client sends.
    void replied(ClientConnection *connection, const QString &name, const QString &key);
    // A line after acceptance: as the client wrote it (without its newline), and as text.
    void lineReceived(ClientConnection *connection, const QByteArray &raw, const QString &text);
    void overlongDropped(ClientConnection *connection);
    void closed(ClientConnection *connection);
    // A fault of the plan was made on this connection; `what` says which, for the log.
    void faultMade(ClientConnection *connection, const QString &what);

private:
    enum class State { AwaitReply, Accepted, Closing };

    void readArrived();
    void takeLine(const QByteArray &line);

    bool dropped(const QByteArray &line);
    void closeMidLine(const QByteArray &line);
    void slipInAfter(int lineNumber);
    void slipIn(const QString &what, const QByteArray &bytes);
    void sendBurst();
    void stopReading();
    void sendFlood();
    QString channel(int n) const;

    QTcpSocket *socket;
    LineSplitter splitter;
    State state = State::AwaitReply;
    int challengeNumber;
    QString clientName;
    QString peerAddress;

    const FaultPlan faults;
    const QStringList channels;
    LineDelivery delivery;
    QRandomGenerator random;
    QTimer burstTimer;
    QTimer floodTimer;
    qint64 flooded = 0;
    // Lines of the server's own, from the welcome on.
    int linesSent = 0;
    int dropCandidates = 0;
    int slippedIn = 0;
};
