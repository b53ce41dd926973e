#include "SMsg.h"

const SMsg::CommandEntry SMsg::commandTable[] = {
    {QLatin1String("EmitAlertLevel"), EmitAlertLevel},
    {QLatin1String("@IsBusy"), IsBusy},
    {QLatin1String("@GetValue"), GetValue},
    {QLatin1String("_ChangedIsBusy"), ChangedIsBusy},
    {QLatin1String("_ChangedValue"), ChangedValue},
    {QLatin1String(), NoCommand},
};

namespace {

void splitAddress(const QString &address, QString &node, QString &sub)
{
    const int dot = address.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        node = address;
        return;
    }
    node = address.left(dot);
    sub = address.mid(dot + 1);
}

} // namespace

int SMsg::Parse(QString &text)
{
    *this = SMsg();
    text = std::move(text).simplified();
    line = text;

    const QChar blank = QLatin1Char(' ');
    const int gt = line.indexOf(QLatin1Char('>'));
    if (gt < 0) {
        kind = Malformed;
        params = line;
        return kind;
    }
    sender = line.left(gt);
    splitAddress(sender, senderNode, senderSub);

    const int receiverEnd = line.indexOf(blank, gt + 1);
    if (receiverEnd < 0) {
        kind = Malformed;
        params = line.mid(gt + 1);
        return kind;
    }
    receiver = line.mid(gt + 1, receiverEnd - gt - 1);
    splitAddress(receiver, receiverNode, receiverSub);

    // A simplified line never ends in a blank, so a command character always follows.
    const int commandStart = receiverEnd + 1;
    const QChar prefix = line.at(commandStart);
    kind = prefix == QLatin1Char('_') ? Ev : prefix == QLatin1Char('@') ? Ans : Ask;

    const int commandEnd = line.indexOf(blank, commandStart + 1);
    if (commandEnd < 0) {
        command = line.mid(commandStart);
        LookUpCommand();
        return kind;
    }
    command = line.mid(commandStart, commandEnd - commandStart);
    LookUpCommand();
    params = line.mid(commandEnd + 1);
    // The line is simplified: words are separated by exactly one blank.
    paramList = params.split(blank);
    return kind;
}

void SMsg::LookUpCommand()
{
    code = NoCommand;
    for (const CommandEntry *entry = commandTable; entry->code != NoCommand; ++entry) {
        if (command == entry->word) {
            code = entry->code;
            return;
        }
    }
}
