#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// The server side of a client under test: listens on 127.0.0.1 on a port of its own choice,
// takes one connection at a time and keeps every byte the client writes on it. All waits are
// bounded and run the event loop, so the client in the same thread keeps working.
class LoopbackPeer
{
public:
    LoopbackPeer();

    quint16 port() const { return server.serverPort(); }
    QString portText() const { return QString::number(port()); }

    // Takes the next connection, dropping the current one; false when none came in time.
    bool waitForClient(int timeoutMs = 5000);
    // Whether a connection is waiting to be taken, after letting events run for a moment.
    bool connectionPending(int settleMs = 0);
    // Whether the current connection was closed by the client; false when it lasted the wait.
    bool waitForClientGone(int timeoutMs = 5000);

    void send(const QByteArray &bytes);
    // Sends the bytes and waits until all of them are handed to the system; false when that
    // did not happen in time.
    bool sendWhole(const QByteArray &bytes, int timeoutMs = 5000);
    // What is written but not yet handed to the system.
    qint64 bytesToWrite() const { return connection ? connection->bytesToWrite() : 0; }
    void closeConnection();

    // What the client wrote on the current connection so far.
    const QByteArray &received() const { return input; }
    // Waits until at least `count` bytes have come; returns whether they did.
    bool waitForReceived(int count, int timeoutMs = 5000);
    // Waits for the next line, newline included, and removes it from what was received.
    QByteArray takeLine(int timeoutMs = 5000);
    void clearReceived() { input.clear(); }

private:
    QTcpServer server;
    std::unique_ptr<QTcpSocket> connection;
    QByteArray input;
};
