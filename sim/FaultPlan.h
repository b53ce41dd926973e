#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the server does wrong on purpose, to every client it lets in (--fault, repeatable).
// Counts are of the lines the server itself sends to the client after accepting it; the lines
// it slips in are not counted.
struct FaultPlan
{
    // Refuse every key, the right one too.
    bool refuse = false;
    // Accept the key but never send the welcome line.
    bool noConfirm = false;
    // After this many lines, send the first half of the next one and close (0: never).
    int closeMidLineAfter = 0;
    // Every write to the client goes out one byte at a time.
    bool byteByByte = false;
    // Every write waits this long (ms), order kept.
    int delayMs = 0;
    // The dropOccurrence-th line whose command word is dropCommand is never sent.
    QString dropCommand;
    int dropOccurrence = 0;
    // After every n-th line, one line of that kind (0: never).
    int garbageEvery = 0;
    int zeroBytesEvery = 0;
    int overlongEvery = 0;
    // Value answers sent in one go, from every channel in turn (0: none).
    int burstSize = 0;
    // The first burst's time after acceptance (by default once the client has had time to set
    // its devices up), and the time from one burst to the next (ms).
    int burstAfterMs = 2000;
    int burstEveryMs = 5000;
    // Never read what the client sends, and send it commands it cannot know, each of which
    // it answers: its answers pile up on its side.
    bool noRead = false;
};

// The faults from their --fault texts: refuse, no-confirm, close-mid-line[=N], byte-by-byte,
// delay=MS, drop=WORD[:N], garbage[=N], zero-bytes[=N], overlong[=N], burst[=N],
// burst-after=MS, burst-every=MS. The first text that is not one of them is named in *error.
FaultPlan parseFaultPlan(const QStringList &texts, QString *error);

// The help text's list of the faults.
QString faultHelp();
