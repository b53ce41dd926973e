#pragma once

#include "client/SMsg.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

class Clock;
class QTcpSocket;

// The program's one connection to the Kovra message server. It answers the server's
// challenge with the node name and a key from the key file, then turns every received line
// into one of its signals (or an error answer for a command it does not know), and writes
// the lines the panels send. It never reconnects on its own: ReConnect is for a caller that
// supervises the connection, and LinkStateChanged tells such a caller what happens.
class Kovra : public QObject
{
    Q_OBJECT

public:
    enum AuthState { AwaitChallenge = 0, AwaitConfirm = 1, Ready = 2 };
    // The connection as an operator sees it. AwaitingChallenge covers the whole handshake,
    // from the accepted TCP connection until the server's confirmation.
    enum class LinkState { Idle, Connecting, AwaitingChallenge, LoggedIn, Lost };
    Q_ENUM(LinkState)

    // More unsent bytes than this means the server has stopped reading: the connection is
    // dropped, so that memory stays bounded.
    static constexpr qint64 unsentLimit = 1024 * 1024;

    Kovra();
    ~Kovra() override;

    // False when the key file cannot be opened; setUpProblem() then tells why, for the
    // program to report before it ends.
    bool SetUp(const QString &ip, const QString &port, const QString &name, const QString &keyFile);
    const QString &setUpProblem() const { return problem; }
    // The clock that times a close soon after the login; the system's unless a test sets one.
    void setClock(Clock *timeSource) { clock = timeSource; }
    void ConnectToKovra();

    // False when the line is dropped: not logged in (no socket, not connected, the login not
    // yet confirmed), or the connection dropped because the server stopped reading.
    bool SendMessage(const QString &sub, const QString &receiver, const QString &command,
                     const QString &params);
    void SendToSystem(const QString &sub, const QString &text);
    void SendAnswer(const SMsg &msg, const QString &text);

    LinkState linkState() const { return link; }
    // Whether a line sent now reaches the server: the login is confirmed on a connected
    // socket. Until then every line but the login reply is dropped.
    bool takesLines() const;
    // host:port as the client connects to it (the port as it was understood).
    QString serverAddress() const { return ip + QLatin1Char(':') + QString::number(port); }
    // Drops the connection at once, unsent bytes included, and reports it lost with `reason`.
    void Abort(const QString &reason);

signals:
    void ConnectionIsReady(Kovra *s);
    void ReConnected();
    void Disconnected();
    // Each message signal carries the one record that is reused for every line: a slot that
    // keeps the message takes a copy.
    void AskEmitAlertLevel(const SMsg &msg);
    void AnsIsBusy(const SMsg &msg);
    void AnsGetValue(const SMsg &msg);
    void EvChangedIsBusy(const SMsg &msg);
    void EvChangedValue(const SMsg &msg);
    // Beyond the server's protocol: the connection's state, with the reason when it is Lost,
    // and every answer that none of the signals above carries (a refused command's error).
    void LinkStateChanged(Kovra::LinkState state, const QString &reason);
    void AnsOther(const SMsg &msg);
    // The server's challenge was no number: it was read as 0, and the key that 0 selects was
    // sent, as the protocol has it. `challenge` is the line as received, simplified.
    void ChallengeNotANumber(const QString &challenge);

public slots:
    void ReceiveMessageFromKovra();
    void ReConnect();

private:
    // Longest line taken as a whole, newline included; anything longer is dropped entirely.
    static constexpr int lineLimit = 4000;

    QString KeyAt(int n) const;
    // False when the line is dropped.
    bool write(const QByteArray &line);
    bool readLine(qint64 &length);
    void decode(int length);
    void dispatch(qint64 length);
    void watch(QTcpSocket *watched);
    void setLink(LinkState state, const QString &reason = QString());
    void socketFailed();
    void socketClosed();
    QString closeReason() const;

    QString problem;
    QString name;
    QString ip;
    quint16 port;
    QStringList keys;
    QTcpSocket *socket;
    bool connectArmed;
    qint32 authState;

    // True while the rest of a line, up to its newline, is thrown away: the server's
    // confirmation, or a line over the limit.
    bool skippingLine;
    char lineBuffer[lineLimit + 1];
    // The text of the line being dispatched, and the record it is parsed into: both are
    // reused for every line, so that receiving allocates nothing per line.
    QString received;
    SMsg message;

    LinkState link = LinkState::Idle;
    // A reason known before the socket reports its close: ours (Abort) or the socket's error.
    QString pendingReason;
    // Since the confirmation: a close soon after it is most likely a refused key.
    Clock *clock;
    qint64 loggedInAtMs = 0;
    // Whether this connection has already told of a line dropped before the login.
    bool dropNoted = false;
    // Lines received since the confirmation: a server that sent any has taken the key.
    int linesSinceConfirmation = 0;
};

Q_DECLARE_METATYPE(Kovra *)
