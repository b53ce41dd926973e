#include "sim/SimNode.h"

#include "client/LineLayout.h"
#include "client/SMsg.h"

QByteArray SimNode::errorAnswer(const SMsg &msg, const QString &reason)
{
    return LineLayout::answer(msg,
                              QLatin1Char('@') + msg.command + QLatin1String(" Er: ") + reason);
}
