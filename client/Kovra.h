#pragma once

#include "SMsg.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;

// The program's one connection to the Kovra message server. It answers the server's
// challenge with the node name and a key from the key file, then turns every received line
// into one of its signals (or an error answer for a command it does not know), and writes
// the lines the panels send. It never reconnects on its own: ReConnect is for a caller that
// supervises the connection.
class Kovra : public QObject
{
    Q_OBJECT

public:
    enum AuthState { AwaitChallenge = 0, AwaitConfirm = 1, Ready = 2 };

    Kovra();
    ~Kovra() override;

    // A key file that cannot be opened ends the program with status 1.
    void SetUp(const QString &ip, const QString &port, const QString &name, const QString &keyFile);
    void ConnectToKovra();

    bool SendMessage(const QString &sub, const QString &receiver, const QString &command,
                     const QString &params);
    void SendToSystem(const QString &sub, const QString &text);
    void SendAnswer(const SMsg &msg, const QString &text);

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

public slots:
    void ReceiveMessageFromKovra();
    void ReConnect();

private:
    // Longest line taken as a whole, newline included; anything longer is dropped entirely.
    static constexpr int lineLimit = 4000;

    QString KeyAt(int n) const;
    void write(const QByteArray &line);
    bool readLine(qint64 &length);
    void decode(int length);
    void dispatch(qint64 length);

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
};

Q_DECLARE_METATYPE(Kovra *)
