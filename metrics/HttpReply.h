#pragma once

#include "metrics/HttpRequest.h"

#include <QByteArray>

// What the metrics server answers to a request head, and the head of that answer.
struct HttpReply
{
    int status = 400;
    bool metrics = false; // the body is the metrics text
    bool withBody = true; // false for HEAD: the same head, no body
    // The connection ends after this answer: the client asked for it, a body follows that is
    // not read, or the request could not be understood.
    bool close = true;

    // Extra header fields, "Name: value\r\n" each.
    QByteArray fields;

    // GET and HEAD on /metrics only; 404 for any other path, 405 for any other method.
    static HttpReply to(const HttpRequest &request);
    // The same for a path with a document of its own (`served`) beside the metrics: 200 to
    // GET and HEAD, 405 to any other method; a path not served is 404.
    static HttpReply to(const HttpRequest &request, bool served);
    // 408: a request that was not complete in time.
    static HttpReply timedOut();
    // 431: a request head larger than the server takes.
    static HttpReply tooLarge();

    // The body of an answer other than the metrics: its reason phrase and a line feed.
    QByteArray plainBody() const;
    // Status line and header fields up to the blank line, for a body of `bodyLength` bytes
    // (sent or, for HEAD, not).
    QByteArray head(const char *contentType, qsizetype bodyLength) const;
};
