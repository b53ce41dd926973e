#pragma once

#include "report/JournalRows.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

// What a shift's report tells, worked out from the journal's rows for the period from
// `fromMs` up to (not including) `toMs`. Counts are of alarms entered in the period; the
// alarms standing and shelved are the state at its end, from every row before it.
struct ShiftStatistics
{
    struct Channel
    {
        QString module;
        QString address;
        int count = 0; // entries in the period; for chattering, the most in 60 s
        int entered = 0; // entries in the period
    };
    struct Span
    {
        QString what; // "flood", "connection lost", "monitor stopped"
        qint64 beginMs = 0;
        qint64 endMs = 0; // the period's end when `open`
        bool open = false; // not ended by the period's end
    };
    struct Held
    {
        QString module;
        QString address;
        QString levelName;
        QString priority;
        QString state; // "unacknowledged", "acknowledged", "shelved", "out of service"
        QString reason;
        qint64 sinceMs = 0;
    };

    // An alarm chatters when it entered this many times within this long.
    static constexpr int chatterEntries = 3;
    static constexpr qint64 chatterWindowMs = 60 * 1000;
    static constexpr int badActorCount = 10;

    static ShiftStatistics of(const JournalRows &journal, qint64 fromMs, qint64 toMs);

    qint64 fromMs = 0;
    qint64 toMs = 0;
    bool prioritiesKnown = false;
    bool operatorsKnown = false;
    bool managementKnown = false; // shelving, services, floods and outages

    QStringList operators; // signed on the rows of the period, in name order
    int entered = 0;
    QVector<std::pair<QString, int>> perPriority; // "" for a row without one, in name order
    QVector<int> perHour; // entries in each hour from `fromMs`
    QVector<Channel> badActors; // the most entries first, at most `badActorCount`
    int acknowledged = 0; // acknowledgements in the period of an entry that the journal holds
    qint64 medianAcknowledgeMs = -1; // -1 without any
    qint64 longestAcknowledgeMs = -1;
    QVector<Span> floods;
    QVector<Channel> chattering; // in name order
    QVector<Held> standing;
    QVector<Held> shelved;
    QVector<Span> outages; // in the order they began
};
