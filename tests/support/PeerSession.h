#pragma once

#include "loopback/LoopbackPeer.h"

#include <QByteArray>
#include <QList>

// The server's side of one client connection on a loopback peer. Every exchange ends with a
// probe command that the client answers with an error: once that answer is in, everything
// the client wrote in reply to the lines before it is in too, so no test has to sleep.
class PeerSession
{
public:
    // Takes the client's connection and runs the handshake with challenge 1; returns whether
    // the client answered with `expectedReply`.
    bool handshake(const QByteArray &expectedReply);

    // Sends the lines (each ending in "\n") and returns what the client wrote in reply, in
    // order; `ok` tells whether the probe's answer came in time.
    QList<QByteArray> exchange(const QByteArray &lines, bool *ok = nullptr);

    LoopbackPeer peer;
};
