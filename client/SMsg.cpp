#include "client/SMsg.h"

#include <algorithm>

const SMsg::CommandEntry SMsg::commandTable[] = {
    { QLatin1String("EmitAlertLevel"), EmitAlertLevel },
    { QLatin1String("@IsBusy"), IsBusy },
    { QLatin1String("@GetValue"), GetValue },
    { QLatin1String("_ChangedIsBusy"), ChangedIsBusy },
    { QLatin1String("_ChangedValue"), ChangedValue },
    { QLatin1String(), NoCommand },
};

namespace {

// The client parses every line into one record. Each field is written into the buffer it
// already has, so that once the fields have grown to the longest line seen a parse allocates
// nothing. A field that a copy of the record still shares gets a buffer of its own instead
// (or none, when it is to be empty), which leaves the copy as it was.
void assign(QString &field, const QChar *from, int length)
{
    if (!field.isDetached()) {
        field = QString(from, length);
        return;
    }
    field.resize(length);
    std::copy(from, from + length, field.data());
}

// Where the parts of a simplified line begin and end; -1 for a part the line lacks.
struct Layout
{
    int gt = -1; // the first ">"
    int senderDot = -1; // the last "." before it
    int receiverEnd = -1; // the first blank after it
    int receiverDot = -1; // the last "." between the two
    int commandEnd = -1; // the next blank
    int paramBlanks = 0; // blanks after that one
};

// Writes the text into `line` without leading and trailing whitespace and with every inner
// run of it replaced by one blank, and notes the layout on the way. Returns whether the
// line differs from the text.
bool simplify(const QString &text, QString &line, Layout &layout)
{
    line.resize(text.size());
    QChar *const out = line.data();
    int length = 0;
    bool blankPending = false;
    bool changed = false;
    for (const QChar c : text) {
        // Printable ASCII first: nearly every character of a line is one.
        const bool printable = c.unicode() > ' ' && c.unicode() < 0x7f;
        if (!printable && c.isSpace()) {
            // A lone blank between words stays as it is; anything else is a change.
            changed = changed || blankPending || length == 0 || c != QLatin1Char(' ');
            blankPending = length > 0;
            continue;
        }
        if (blankPending) {
            if (layout.commandEnd >= 0)
                ++layout.paramBlanks;
            else if (layout.receiverEnd >= 0)
                layout.commandEnd = length;
            else if (layout.gt >= 0)
                layout.receiverEnd = length;
            out[length++] = QLatin1Char(' ');
            blankPending = false;
        }
        if (c == QLatin1Char('>') && layout.gt < 0)
            layout.gt = length;
        else if (c == QLatin1Char('.') && layout.receiverEnd < 0)
            (layout.gt < 0 ? layout.senderDot : layout.receiverDot) = length;
        out[length++] = c;
    }
    changed = changed || blankPending;
    line.truncate(length);
    return changed;
}

// The address at [from, from + length), split at its last "." when dot is not -1.
void assignAddress(const QChar *chars, int from, int length, int dot, QString &address,
                   QString &node, QString &sub)
{
    assign(address, chars + from, length);
    if (dot < 0) {
        assign(node, chars + from, length);
        assign(sub, chars, 0);
        return;
    }
    assign(node, chars + from, dot - from);
    assign(sub, chars + dot + 1, from + length - dot - 1);
}

} // namespace

int SMsg::Parse(QString &text)
{
    // The items go first: the only item of a one-word parameter text shares the buffer of
    // params, which is then params' own again.
    while (!paramList.isEmpty())
        paramList.removeLast();
    code = NoCommand;
    cutAtZero = false;

    Layout layout;
    if (simplify(text, line, layout))
        assign(text, line.constData(), line.size());
    const QChar *const chars = line.constData();
    const int length = line.size();

    if (layout.gt < 0) {
        kind = Malformed;
        assignAddress(chars, 0, 0, -1, sender, senderNode, senderSub);
        assignAddress(chars, 0, 0, -1, receiver, receiverNode, receiverSub);
        assign(command, chars, 0);
        assign(params, chars, length);
        return kind;
    }
    assignAddress(chars, 0, layout.gt, layout.senderDot, sender, senderNode, senderSub);

    if (layout.receiverEnd < 0) {
        kind = Malformed;
        assignAddress(chars, 0, 0, -1, receiver, receiverNode, receiverSub);
        assign(command, chars, 0);
        assign(params, chars + layout.gt + 1, length - layout.gt - 1);
        return kind;
    }
    assignAddress(chars, layout.gt + 1, layout.receiverEnd - layout.gt - 1, layout.receiverDot,
                  receiver, receiverNode, receiverSub);

    // A simplified line never ends in a blank, so a command character always follows.
    const int commandStart = layout.receiverEnd + 1;
    const QChar prefix = chars[commandStart];
    kind = prefix == QLatin1Char('_') ? Ev : prefix == QLatin1Char('@') ? Ans : Ask;

    const int commandEnd = layout.commandEnd < 0 ? length : layout.commandEnd;
    assign(command, chars + commandStart, commandEnd - commandStart);
    LookUpCommand();
    if (layout.commandEnd < 0) {
        assign(params, chars, 0);
        return kind;
    }
    assign(params, chars + commandEnd + 1, length - commandEnd - 1);
    splitParams(layout.paramBlanks);
    return kind;
}

// The line is simplified: words are separated by exactly one blank. A single word is the
// whole of params and shares its text.
void SMsg::splitParams(int blanks)
{
    if (blanks == 0) {
        paramList.append(params);
        return;
    }
    paramList.reserve(blanks + 1);
    int from = 0;
    for (int blank = params.indexOf(QLatin1Char(' ')); blank >= 0;
         from = blank + 1, blank = params.indexOf(QLatin1Char(' '), from))
        paramList.append(params.mid(from, blank - from));
    paramList.append(params.mid(from));
}

void SMsg::LookUpCommand()
{
    code = NoCommand;
    for (const CommandEntry *entry = commandTable; entry->code != NoCommand; ++entry) {
        if (command.size() == entry->word.size() && command == entry->word) {
            code = entry->code;
            return;
        }
    }
}
