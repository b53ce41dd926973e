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
    // Clients at once; another one closes the one idle longest, so a new scrape is served.
    int clients = 32;
    // An answer that the client has not taken this long after it was started is dropped.
    int writeTimeoutMs = 10000;
};
