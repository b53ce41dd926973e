#pragma once

#include "IniFile.h"
#include "PeerSession.h"
#include "clock/ManualClock.h"

#include <QByteArray>

#include <memory>

class Body;
class Session;
struct Monitor;

// The monitor's window on a configuration, its client connected to a loopback peer that
// plays the server under the node name "Pelun". The monitor runs on the rig's clock: its
// ages, watchdog, blinks and supervision move only when the test advances it.
class MonitorRig : public PeerSession
{
public:
    // `settings` is INI text that starts in the General section ("ModuleNames=...", then
    // module and level sections); the rig puts the connection settings and a key file first.
    explicit MonitorRig(const QByteArray &settings);
    ~MonitorRig();

    Body &window();
    Session &session();

    // The handshake; returns the lines the monitor wrote once its connection was ready.
    QList<QByteArray> connect(bool *ok);

    ManualClock clock;

private:
    IniFile config;
    std::unique_ptr<Monitor> monitor;
};
