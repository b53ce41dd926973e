/*
 * Drives a client against a loopback peer and records the signals it emits. The constructor writes
 * the key file and sets the client up before it hooks the signals, so the log starts empty.
 * connect() opens the link, completeHandshake() plays the server's lines and finds success in that
 * log, and exchange() then trades bytes with the client.
 */
#include "KovraRig.h"

#include "loopback/BoundedWait.h"

#include <QFile>
#include <QtTest>

namespace {

const QByteArray probe = "p>n.9 Probe\n";
const QByteArray probeAnswer = "n.9>p Er: Undefined Command\n";

} // namespace

void setUpTestClient(Kovra &kovra, const QTemporaryDir &folder, const QString &port,
                     const QByteArray &keys)
{
    // The file is closed before SetUp so that the buffered keys have reached the disk by then.
    // SetUp gets the path without the ".key" suffix.
    QFile file(folder.filePath("n.key"));
    if (file.open(QIODevice::WriteOnly))
        file.write(keys);
    file.close();
    kovra.SetUp("127.0.0.1", port, "n", folder.filePath("n"));
}

KovraRig::KovraRig(const QByteArray &keyFileText)
{
    setUpTestClient(kovra, dir, peer.portText(), keyFileText);
    logSignals();
}

bool KovraRig::connect()
{
    kovra.ConnectToKovra();
    return peer.waitForClient();
}

bool KovraRig::completeHandshake()
{
    // Counted before anything is sent, so a ready signal of an earlier handshake does not pass for
    // this one: with 1 in the log, the wait ends at 2.
    const int readyBefore = events.count("ConnectionIsReady");
    peer.send("0\n");
    if (peer.takeLine() != "n k0\n")
        return false;
    peer.send("ok\n");
    return waitUntil([&] { return events.count("ConnectionIsReady") > readyBefore; }, 5000);
}

QByteArray KovraRig::exchange(const QByteArray &bytes)
{
    peer.send(bytes + probe);
    if (!waitUntil([&] { return peer.received().endsWith(probeAnswer); }, 5000))
        return "<the probe was not answered>";
    QByteArray written = peer.received();
    written.chop(probeAnswer.size());
    // Without this the old probe answer would still end the buffer, and the next exchange would
    // return before the client had replied.
    peer.clearReceived();
    return written;
}

void KovraRig::logSignals()
{
    // Each slot holds its own copy of the name, because it outlives this function.
    const auto plain = [this](const QString &name) { return [this, name] { events << name; }; };
    const auto message = [this](const QString &name) {
        return [this, name](const SMsg &msg) { events << name + ' ' + msg.line; };
    };
    QObject::connect(&kovra, &Kovra::ConnectionIsReady, [this](Kovra *s) {
        events << (s == &kovra ? "ConnectionIsReady" : "ConnectionIsReady(other client)");
    });
    QObject::connect(&kovra, &Kovra::ReConnected, plain("ReConnected"));
    QObject::connect(&kovra, &Kovra::Disconnected, plain("Disconnected"));
    QObject::connect(&kovra, &Kovra::AskEmitAlertLevel, message("AskEmitAlertLevel"));
    QObject::connect(&kovra, &Kovra::AnsIsBusy, message("AnsIsBusy"));
    QObject::connect(&kovra, &Kovra::AnsGetValue, message("AnsGetValue"));
    QObject::connect(&kovra, &Kovra::EvChangedIsBusy, message("EvChangedIsBusy"));
    QObject::connect(&kovra, &Kovra::EvChangedValue, message("EvChangedValue"));
}
