#pragma once

#include <QByteArray>

class QTcpSocket;

// A document the metrics server serves beside /metrics: its type, the header fields it goes
// with, and its bytes.
struct HttpContent
{
    const char *contentType = "text/plain; charset=utf-8";
    QByteArray fields; // "Name: value\r\n" each, after the server's own
    QByteArray body;
};

// What else the metrics server serves on its port, asked for every path but /metrics: read-only
// documents, answered to GET and HEAD like the metrics, and streams, which take the connection
// over once their GET has come. Called on the thread of the server's event loop.
class HttpRoutes
{
public:
    virtual ~HttpRoutes() = default;

    // The document at `path`; false when there is none (the server answers 404).
    virtual bool content(const QByteArray &path, HttpContent *document) = 0;
    // Whether a GET of `path` opens a stream.
    virtual bool isStream(const QByteArray &path) const = 0;
    // The connection of a stream's GET, with what of it is read: it is the routes' from now
    // on, and they answer it.
    virtual void takeStream(QTcpSocket *socket) = 0;
};
