/*
 * Copies a module's settings into the channel's identity and hands its id and full scale on to the
 * state that the channel owns.
 */
#include "channel/Channel.h"

#include "channel/ChannelState.h"
#include "config/ModuleConfig.h"

ChannelIdentity ChannelIdentity::of(const ModuleConfig &module)
{
    ChannelIdentity identity;
    identity.moduleName = module.name;
    identity.id = module.id;
    identity.type = module.type;
    identity.driver = module.driver;
    identity.chAddress = module.chAddress();
    identity.isParent = module.isParent;
    identity.fullScale = module.fullScale;
    identity.unit = module.unit;
    return identity;
}

Channel::Channel(Clock *clock, QObject *parent)
    : QObject(parent)
    , channelState(new ChannelState(clock, this))
{
}

void Channel::configure(const ModuleConfig &module)
{
    who = ChannelIdentity::of(module);
    channelState->setModuleId(who.id);
    channelState->setFullScale(who.fullScale);
}

// The signal goes out only when the lines differ, and after they are stored, so a listener that
// reads configFindings() gets the new ones.
void Channel::setConfigFindings(const QStringList &lines)
{
    if (lines == findings)
        return;
    findings = lines;
    emit configFindingsChanged();
}
