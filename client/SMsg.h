#pragma once

#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One protocol line, parsed:  sender ">" receiver " " command [ " " params ]
// An address splits at its last "." into the node and the sub-address. The first character
// of the command word tells the kind: "@" an answer, "_" an event, anything else a command.
class SMsg
{
public:
    enum Kind { Ask = 0, Ans = 1, Ev = 2, Malformed = 3 };
    enum Code {
        EmitAlertLevel = 0,
        IsBusy = 1,
        GetValue = 2,
        ChangedIsBusy = 3,
        ChangedValue = 4,
        NoCommand = 5
    };

    struct CommandEntry
    {
        QLatin1String word;
        int code;
    };
    // Ordered; the last row (empty word, NoCommand) marks the end and is never compared.
    static const CommandEntry commandTable[];

    QString sender;
    QString senderNode;
    QString senderSub;
    QString receiver;
    QString receiverNode;
    QString receiverSub;
    QString command;
    QString params;
    QStringList paramList;
    qint32 kind = Malformed;
    qint32 code = NoCommand;
    QString line;
    // Set by the client, not by Parse: the received line held a zero byte, and only what
    // came before it was parsed.
    bool cutAtZero = false;

    // Fills the record from one received line (without its newline) and returns the kind.
    // The line is simplified in place; nothing of a previously parsed line survives.
    int Parse(QString &text);

private:
    void LookUpCommand();
    void splitParams(int blanks);
};

Q_DECLARE_METATYPE(SMsg)
