#pragma once

#include <QByteArray>
#include <QMap>
#include <QTcpSocket>

#include <optional>

// One answer of an HTTP/1.x server, as it came.
struct HttpAnswer
{
    QByteArray statusLine;
    int status = 0;
    QMap<QByteArray, QByteArray> fields; // names in lower case
    QByteArray body;
};

// A raw HTTP client on 127.0.0.1 that sends exactly the bytes it is given and reads answers
// framed by their Content-Length. Every wait runs the event loop and is bounded.
class HttpTestClient
{
public:
    static constexpr int defaultTimeoutMs = 5000;

    HttpTestClient();

    bool connectTo(quint16 port, int timeoutMs = defaultTimeoutMs);
    // Starts connecting and returns; what is sent meanwhile goes out once connected, as a
    // scraper sends its request right after its connection opens.
    void startConnecting(quint16 port);
    void send(const QByteArray &bytes);
    // The next answer; `withBody` false for the answer to HEAD, whose Content-Length is the
    // length of a body that is not sent. None when it did not come whole in time.
    std::optional<HttpAnswer> next(bool withBody = true, int timeoutMs = defaultTimeoutMs);
    // The server closed the connection in time; whatever came meanwhile stays readable.
    bool waitForClosed(int timeoutMs = defaultTimeoutMs);
    bool isConnected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // Bytes received and not yet taken by next().
    const QByteArray &unread() const { return received; }
    QTcpSocket &tcp() { return socket; }

private:
    QTcpSocket socket;
    QByteArray received;
};

// A GET or HEAD of `path` on an HTTP/1.1 persistent connection.
QByteArray httpRequest(const QByteArray &method, const QByteArray &path = "/metrics");
