/*
 * Plays the server's half of the line protocol over the peer. handshake() comes first; exchange()
 * then sends a batch with a probe behind it and collects lines until the probe's answer shows that
 * the batch is done.
 */
#include "PeerSession.h"

namespace {

const QByteArray probe = "Probe>Pelun Sync\n";
const QByteArray probeAnswer = "Pelun>Probe Er: Undefined Command\n";
constexpr int maxLines = 10000;

} // namespace

bool PeerSession::handshake(const QByteArray &expectedReply)
{
    if (!peer.waitForClient())
        return false;
    peer.send("1\n");
    if (peer.takeLine() != expectedReply)
        return false;
    peer.send("Welcome\n");
    return true;
}

QList<QByteArray> PeerSession::exchange(const QByteArray &lines, bool *ok)
{
    peer.send(lines + probe);
    QList<QByteArray> written;
    bool answered = false;
    while (written.size() < maxLines) {
        const QByteArray line = peer.takeLine();
        // The answer ends the list without joining it; an empty line, or maxLines lines without
        // the answer, leaves `answered` false.
        if (line.isEmpty() || line == probeAnswer) {
            answered = !line.isEmpty();
            break;
        }
        written.append(line);
    }
    if (ok)
        *ok = answered;
    return written;
}
