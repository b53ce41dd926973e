/*
 * Writes the key file and the configuration first, then builds a monitor that connects to the
 * rig's own peer.
 */
#include "MonitorRig.h"

#include "Monitor.h"

MonitorRig::MonitorRig(const QByteArray &settings)
    : config(QByteArray())
{
    // Both files must be there before the Monitor is made, since its constructor sets the session
    // up and starts connecting.
    config.writeBeside(QStringLiteral("Pelun.key"), "rig-key-0 rig-key-1\n");
    const QByteArray connection
        = "[General]\nKovra IP=127.0.0.1\nKovra Port=" + peer.portText().toUtf8()
        + "\nName on Kovra=Pelun\nKey File=" + config.folder().toUtf8() + "/Pelun\n";
    config.writeBeside(QStringLiteral("Pelun.ini"), connection + settings);
    monitor = std::make_unique<Monitor>(config.path(), &clock);
}

// Defined here, where Monitor is a complete type, as the unique_ptr needs to delete it.
MonitorRig::~MonitorRig() = default;

Body &MonitorRig::window()
{
    return *monitor->window;
}

Session &MonitorRig::session()
{
    return monitor->session;
}

QList<QByteArray> MonitorRig::connect(bool *ok)
{
    *ok = handshake("Pelun rig-key-1\n");
    if (!*ok)
        return {};
    // With no lines to send, the probe alone marks the end of what the client wrote on its own.
    return exchange(QByteArray(), ok);
}
