#pragma once

#include "clock/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ChannelState;
struct ModuleConfig;

// Which channel a configured module is: its names and addresses, its device, and how its raw
// values are read.
struct ChannelIdentity
{
    QString moduleName;
    QString id; // the module's node on the server: "Pelun.<id>"
    QString type; // the counter's type, as the configuration spells it
    QString driver;
    QString chAddress; // "<driver>.<ch>"
    bool isParent = false; // the module that sets its driver up and starts its counts
    double fullScale = 0.0;
    QString unit; // the channel's raw values are in it; empty: no unit of its own

    static ChannelIdentity of(const ModuleConfig &module);
};

// One configured module as the monitor knows it, with no view of it: its identity, what the
// check of the configuration found in its section, the connection's state as the channel's
// views tell it, and its state (values, level, alert, blink, staleness, errors, alarm,
// history). Its driver fills the state; views and everything else that wants to know about
// the channel read it here.
class Channel : public QObject
{
    Q_OBJECT

public:
    // Its state's times and blink run on `clock`.
    explicit Channel(Clock *clock = Clock::system(), QObject *parent = nullptr);

    // The module's settings: its identity, and its state's id and full scale.
    void configure(const ModuleConfig &module);
    const ChannelIdentity &identity() const { return who; }
    const QString &moduleName() const { return who.moduleName; }
    const QString &chAddress() const { return who.chAddress; }

    ChannelState *state() { return channelState; }
    const ChannelState *state() const { return channelState; }

    // What the configuration check found in the module's section, one line each.
    void setConfigFindings(const QStringList &findings);
    const QStringList &configFindings() const { return findings; }

    // The client's connection state in words; empty while the client has not said.
    void setConnectionState(const QString &words) { connection = words; }
    const QString &connectionState() const { return connection; }

signals:
    void configFindingsChanged();

private:
    ChannelIdentity who;
    QStringList findings;
    QString connection;
    ChannelState *channelState;
};
