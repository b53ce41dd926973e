/*
 * Speaks HTTP over one plain socket: whatever arrives is appended to `received`, and next() cuts
 * one answer at a time from its front. The waits run the event loop, without which readyRead would
 * not fire and the buffer would not grow.
 */
#include "HttpTestClient.h"

#include "loopback/BoundedWait.h"

#include <QHostAddress>

HttpTestClient::HttpTestClient()
{
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
}

bool HttpTestClient::connectTo(quint16 port, int timeoutMs)
{
    startConnecting(port);
    return waitUntil([this] { return isConnected(); }, timeoutMs);
}

void HttpTestClient::startConnecting(quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
}

void HttpTestClient::send(const QByteArray &bytes)
{
    socket.write(bytes);
}

// Pass `withBody` false for an answer to HEAD, whose Content-Length announces a body that never
// comes. The timeout holds for head and body separately, so a call can take twice as long.
std::optional<HttpAnswer> HttpTestClient::next(bool withBody, int timeoutMs)
{
    int headEnd = -1;
    if (!waitUntil([&] { return (headEnd = received.indexOf("\r\n\r\n")) >= 0; }, timeoutMs))
        return std::nullopt;
    HttpAnswer answer;
    const QByteArrayList lines = received.left(headEnd).split('\n');
    answer.statusLine = lines.first().trimmed();
    // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0.
    answer.status = answer.statusLine.split(' ').value(1).toInt();
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        answer.fields.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const int bodyStart = headEnd + 4;
    const int length = withBody ? answer.fields.value("content-length").toInt() : 0;
    if (!waitUntil([&] { return received.size() >= bodyStart + length; }, timeoutMs))
        return std::nullopt;
    answer.body = received.mid(bodyStart, length);
    // Bytes after this answer stay for the next call. A timeout returns before this, leaving the
    // buffer whole.
    received.remove(0, bodyStart + length);
    return answer;
}

bool HttpTestClient::waitForClosed(int timeoutMs)
{
    return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

QByteArray httpRequest(const QByteArray &method, const QByteArray &path)
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
