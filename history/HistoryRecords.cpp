/*
 * Maps each gap reason to a short text, translated in the "History" context.
 */
#include "history/HistoryRecords.h"

#include <QCoreApplication>

QString gapReasonText(GapReason reason)
{
    switch (reason) {
    case GapReason::NotLoggedIn:
        return QCoreApplication::translate("History", "not logged in");
    case GapReason::Stale:
        return QCoreApplication::translate("History", "stale");
    case GapReason::ErrorAnswer:
        return QCoreApplication::translate("History", "error answer");
    case GapReason::NoNumber:
        return QCoreApplication::translate("History", "no number");
    case GapReason::NotRunning:
        return QCoreApplication::translate("History", "monitor not running");
    }
    // Reached only by a value that is none of the enumerators; the caller then gets a null string.
    return QString();
}
