#include "session/StateWords.h"

#include "session/AlarmBoard.h"
#include "session/ConnectionWatch.h"
#include "session/ValueWatch.h"

QString StateWords::title(const ConnectionWatch &watch, const AlarmBoard &alarms)
{
    const int count = alarms.unacknowledgedCount();
    if (count == 0)
        return watch.title();
    return QStringLiteral("%1 \u00b7 %2 unacknowledged").arg(watch.title()).arg(count);
}

QString StateWords::status(const ConnectionWatch &watch, const ValueWatch &values)
{
    QString text = watch.statusText();
    if (!values.silence().isEmpty())
        text.insert(watch.stateText().size(), QStringLiteral(" \u00b7 ") + values.silence());
    return text;
}
