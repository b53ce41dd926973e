#pragma once

#include <QString>

struct TakenValue;

// What a panel's tooltip tells about it, gathered when the tooltip is about to show.
struct PanelStatus
{
    QString moduleName;
    QString chAddress;
    QString driver;
    QString type;
    bool isParent = false;
    double fullScale = 0.0;
    QString connectionState; // empty while the client has not said
    QString lastError; // empty when the last answer was good
    const TakenValue *last = nullptr; // null before the first value
    QString alarm; // the alarm's state and latch, "chattering" among them; empty while Normal

    // Rich text (so that no name can turn it into markup of its own): one row per fact.
    QString tooltipText(qint64 nowMs) const;
};
