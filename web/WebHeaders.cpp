#include "web/WebHeaders.h"

QByteArray WebHeaders::fields()
{
    // 'self' only, for every kind of fetch, and nothing inline: a page that an injected
    // string could turn into a script or a beacon to another host has nowhere to send it.
    return "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
           "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
           "frame-ancestors 'none'\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Cache-Control: no-store\r\n";
}

QByteArray WebHeaders::eventStreamHead()
{
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/event-stream; charset=utf-8\r\n"
           "Connection: close\r\n"
           "X-Accel-Buffering: no\r\n"
        + fields() + "\r\n";
}
