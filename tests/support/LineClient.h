#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

// A raw client of the message server on 127.0.0.1, driven line by line: the handshake is
// done by hand or by login(), every wait is bounded.
class LineClient
{
public:
    static constexpr int defaultTimeoutMs = 5000;

    bool connectTo(quint16 port, int timeoutMs = defaultTimeoutMs);
    // Reads the challenge, replies with the name and the key it selects from `keys`, and
    // expects the welcome line.
    bool login(quint16 port, const QString &name, const QStringList &keys);

    // The next line without its newline; a null array when none came in time, or the connection
    // closed before one came.
    QByteArray readLine(int timeoutMs = defaultTimeoutMs);
    // Reads lines until one equals `line`; false when it did not come in time.
    bool skipTo(const QByteArray &line, int timeoutMs = defaultTimeoutMs);

    // Appends the newline.
    void send(const QByteArray &line);
    // Exactly these bytes.
    void sendRaw(const QByteArray &bytes);

    bool waitForClosed(int timeoutMs = defaultTimeoutMs);
    QTcpSocket &socket() { return tcp; }

private:
    QTcpSocket tcp;
};
