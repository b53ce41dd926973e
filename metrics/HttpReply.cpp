/*
 * Turns the outcome of parsing a request into a status and connection policy, then renders the
 * header text for it. Requests that could not be parsed, timed out or grew too large share one
 * path that ends the connection. Well-formed ones are judged by path first and method second. The
 * caller picks the body and passes its length to head(), which needs it for Content-Length.
 */
#include "metrics/HttpReply.h"

#include <QDateTime>
#include <QLocale>

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    case 505:
        return "HTTP Version Not Supported";
    }
    return "Error";
}

// Relies on the HttpReply defaults: the connection closes and a body is sent.
HttpReply closing(int status)
{
    HttpReply reply;
    reply.status = status;
    return reply;
}

// IMF-fixdate, as the Date field wants it: "Sun, 06 Nov 1994 08:49:37 GMT".
QByteArray httpDate()
{
    // The C locale keeps day and month names English whatever the system's language.
    return QLocale::c()
               .toString(QDateTime::currentDateTimeUtc(),
                         QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
               .toLatin1()
        + " GMT";
}

} // namespace

HttpReply HttpReply::to(const HttpRequest &request)
{
    HttpReply reply = to(request, request.path == "/metrics");
    // Set for 200 alone, so a 404 or 405 gets the plain body instead of the metrics text.
    reply.metrics = reply.status == 200;
    return reply;
}

HttpReply HttpReply::to(const HttpRequest &request, bool served)
{
    switch (request.status) {
    case HttpRequest::Status::Incomplete:
    case HttpRequest::Status::Malformed:
        return closing(400);
    case HttpRequest::Status::VersionNotSupported:
        return closing(505);
    case HttpRequest::Status::Complete:
        break;
    }
    HttpReply reply;
    const bool head = request.method == "HEAD";
    reply.withBody = !head;
    // Unread body bytes would otherwise be parsed as the next request head.
    reply.close = !request.keepAlive || request.hasBody;
    // The path is tested before the method, so a POST to an unknown path gives 404, not 405.
    if (!served)
        reply.status = 404;
    else if (!head && request.method != "GET")
        reply.status = 405;
    else
        reply.status = 200;
    return reply;
}

HttpReply HttpReply::timedOut()
{
    return closing(408);
}

HttpReply HttpReply::tooLarge()
{
    return closing(431);
}

QByteArray HttpReply::plainBody() const
{
    return QByteArray(reasonPhrase(status)) + '\n';
}

QByteArray HttpReply::head(const char *contentType, qsizetype bodyLength) const
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status);
    text += "\r\nDate: " + httpDate();
    text += "\r\nContent-Type: ";
    text += contentType;
    text += "\r\nContent-Length: " + QByteArray::number(bodyLength);
    if (status == 405)
        text += "\r\nAllow: GET, HEAD";
    text += close ? "\r\nConnection: close" : "\r\nConnection: keep-alive";
    // Each extra field brings its own CR LF, so the last one here forms the blank line that ends
    // the head, with or without extra fields.
    text += "\r\n" + fields + "\r\n";
    return text;
}
