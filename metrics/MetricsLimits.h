#pragma once

// How much of the monitor a scraping client may take: whatever a client does, the server holds
// at most `clients` times (one request head, the socket's read buffer of the same size and one
// answer), and nothing waits on it.
struct MetricsLimits
{
    // A request head (request line and header fields) larger than this is closed.
    int requestBytes = 8 * 1024;
    // A request not complete this long after the connection opened or the previous answer
    // was sent is closed; an idle persistent connection ends the same way.
    int requestTimeoutMs = 5000;
    // Clients at once. For another one, the one idle longest among those that wait for a
    // request with nothing sent is closed; when none waits so, the others wait in the
    // system's queue until one does or ends. A client whose request is pending is never
    // closed for another.
    int clients = 32;
    // An answer that the client has not taken this long after it was started is dropped.
    int writeTimeoutMs = 10000;
    // Connections the system queues for the server while it takes no more (Linux caps it at
    // net.core.somaxconn).
    int backlog = 1024;
    // A connection that has sent nothing is taken only after this long (Linux's
    // TCP_DEFER_ACCEPT), so that scrapes pass idle connections in the system's queue.
    int silentSeconds = 1;
};
