#pragma once

#include <QByteArray>
#include <QtGlobal>

// The head of one HTTP/1.x request (request line, header fields, blank line) taken from the
// start of a buffer, after RFC 9112. Only what the metrics server needs is kept; everything
// else of the head is checked for form and passed over.
struct HttpRequest
{
    enum class Status {
        Incomplete, // no blank line yet, and nothing wrong so far
        Complete,
        Malformed, // answered 400
        VersionNotSupported, // a well-formed HTTP version other than 1.x: answered 505
    };

    Status status = Status::Incomplete;
    // Bytes the head takes at the start of the buffer, its blank line included (0 unless
    // Complete). The next request of a persistent connection starts there.
    qsizetype headLength = 0;
    QByteArray method;
    QByteArray path; // the request target's path: absolute form reduced, query dropped
    int minorVersion = 0; // of HTTP/1.x
    // From the version and the Connection field: HTTP/1.1 unless "close", HTTP/1.0 only with
    // "keep-alive".
    bool keepAlive = false;
    // A Content-Length above 0 or a Transfer-Encoding: a body follows the head, which the
    // server does not read, so the connection cannot carry another request.
    bool hasBody = false;
};

// Lines end in CR LF or a bare LF; empty lines before the request line are passed over.
// A line that is only partly in the buffer is never malformed yet, so the result of a
// buffer that grows changes only from Incomplete.
HttpRequest parseHttpRequest(const char *data, qsizetype size);
