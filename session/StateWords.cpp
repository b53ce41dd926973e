/*
 * Joins the current words of the connection, the values and the alarms into one line of text, with
 * a middle dot between the parts.
 */
#include "session/StateWords.h"

#include "session/AlarmBoard.h"
#include "session/ConnectionWatch.h"
#include "session/ValueWatch.h"

QString StateWords::title(const ConnectionWatch &watch, const AlarmBoard &alarms)
{
    const int count = alarms.unacknowledgedCount();
    QString title = count == 0
        ? watch.title()
        : QStringLiteral("%1 \u00b7 %2 unacknowledged").arg(watch.title()).arg(count);
    if (alarms.flooding())
        title += QStringLiteral(" \u00b7 ") + alarms.floodText();
    return title;
}

QString StateWords::status(const ConnectionWatch &watch, const ValueWatch &values,
                           const AlarmBoard &alarms)
{
    QString text = watch.statusText();
    // The length of stateText() is the place to insert at, so statusText() has to begin with that
    // same text.
    if (!values.silence().isEmpty())
        text.insert(watch.stateText().size(), QStringLiteral(" \u00b7 ") + values.silence());
    if (alarms.flooding())
        text += QStringLiteral(" \u00b7 ") + alarms.floodText();
    return text;
}
