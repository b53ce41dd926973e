/*
 * Sorts the client's lines by sender. add() files a driver under its addresses in three hashes,
 * and each signal then looks its sender up in one of them: busy reports by driver node, values by
 * channel address, other answers by either. A line whose sender has no entry is dropped.
 */
#include "device/ChannelRouter.h"

#include "channel/Channel.h"
#include "client/Kovra.h"
#include "device/ChannelDriver.h"

ChannelRouter::ChannelRouter(Kovra *kovra, QObject *parent)
    : QObject(parent)
{
    connect(kovra, &Kovra::AnsIsBusy, this, &ChannelRouter::busyReported);
    connect(kovra, &Kovra::EvChangedIsBusy, this, &ChannelRouter::busyReported);
    connect(kovra, &Kovra::AnsGetValue, this, &ChannelRouter::valueAnswered);
    connect(kovra, &Kovra::AnsOther, this, &ChannelRouter::otherAnswered);
}

void ChannelRouter::add(ChannelDriver *driver)
{
    // The addresses are read once, here: a channel must have its identity before it is added,
    // since a later change would not move its entries.
    const ChannelIdentity &identity = driver->channel()->identity();
    byDriver[identity.driver].append(driver);
    byChannel[identity.chAddress].append(driver);
    byEither[identity.driver].append(driver);
    // With equal addresses a second entry would hand the driver every other answer twice.
    if (identity.chAddress != identity.driver)
        byEither[identity.chAddress].append(driver);
}

// A driver may send, and a send that finds the server not reading drops the connection, but
// nothing a driver does adds or removes drivers: the list found stays valid throughout.
void ChannelRouter::busyReported(const SMsg &msg)
{
    const auto found = byDriver.constFind(msg.sender);
    if (found == byDriver.constEnd())
        return;
    for (ChannelDriver *driver : *found)
        driver->busyReported(msg);
}

void ChannelRouter::valueAnswered(const SMsg &msg)
{
    const auto found = byChannel.constFind(msg.sender);
    if (found == byChannel.constEnd())
        return;
    for (ChannelDriver *driver : *found)
        driver->valueAnswered(msg);
}

void ChannelRouter::otherAnswered(const SMsg &msg)
{
    const auto found = byEither.constFind(msg.sender);
    if (found == byEither.constEnd())
        return;
    for (ChannelDriver *driver : *found)
        driver->otherAnswered(msg);
}
