#include "PanelRouter.h"

#include "Kovra.h"
#include "aIC.h"

PanelRouter::PanelRouter(Kovra *kovra, QObject *parent)
    : QObject(parent)
{
    connect(kovra, &Kovra::AnsIsBusy, this, &PanelRouter::busyReported);
    connect(kovra, &Kovra::EvChangedIsBusy, this, &PanelRouter::busyReported);
    connect(kovra, &Kovra::AnsGetValue, this, &PanelRouter::valueAnswered);
    connect(kovra, &Kovra::AnsOther, this, &PanelRouter::otherAnswered);
}

void PanelRouter::add(aIC *panel)
{
    byDriver[panel->driver].append(panel);
    byChannel[panel->chAddress].append(panel);
    byEither[panel->driver].append(panel);
    if (panel->chAddress != panel->driver)
        byEither[panel->chAddress].append(panel);
}

// A slot may send, and a send that finds the server not reading drops the connection, but
// nothing a slot does adds or removes panels: the list found stays valid throughout.
void PanelRouter::busyReported(const SMsg &msg)
{
    const auto found = byDriver.constFind(msg.sender);
    if (found == byDriver.constEnd())
        return;
    for (aIC *panel : *found)
        panel->changedIsBusy(msg);
}

void PanelRouter::valueAnswered(const SMsg &msg)
{
    const auto found = byChannel.constFind(msg.sender);
    if (found == byChannel.constEnd())
        return;
    for (aIC *panel : *found)
        panel->ansGetValue(msg);
}

void PanelRouter::otherAnswered(const SMsg &msg)
{
    const auto found = byEither.constFind(msg.sender);
    if (found == byEither.constEnd())
        return;
    for (aIC *panel : *found)
        panel->answerOther(msg);
}
