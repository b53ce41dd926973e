#pragma once

#include "client/Kovra.h"
#include "loopback/LoopbackPeer.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

// Sets `kovra` up as the client "n" of a server on 127.0.0.1 at `port`, with a key file
// "n.key" of `keys` written into `folder`.
void setUpTestClient(Kovra &kovra, const QTemporaryDir &folder, const QString &port,
                     const QByteArray &keys = "k0 k1\n");

// A client named "n" with a key file of its own, pointed at a loopback peer. Every signal it
// emits is logged in order, as the signal's name followed by the message line.
class KovraRig
{
public:
    explicit KovraRig(const QByteArray &keyFileText = "k0 k1\nk2\n");

    QString keyBase() const { return dir.filePath("n"); }

    bool connect();
    // Challenge 0, its reply, a confirmation: true once the client is ready again.
    bool completeHandshake();
    bool handshake() { return connect() && completeHandshake(); }

    // Sends the bytes and a probe, a command the client does not know: once its error answer
    // is back, the client has handled every byte sent before it. Returns what the client
    // wrote in between.
    QByteArray exchange(const QByteArray &bytes);

    LoopbackPeer peer;
    QStringList events;
    Kovra kovra;

private:
    void logSignals();

    QTemporaryDir dir;
};

// What a panel looks like to the client: slots matched by their signature texts.
class SignatureReceiver : public QObject
{
    Q_OBJECT

public slots:
    void kovraIsReady(Kovra *s) { readyFrom = s; }
    void note() { }
    void take(SMsg) { }

public:
    Kovra *readyFrom = nullptr;
};
