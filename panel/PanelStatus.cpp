#include "panel/PanelStatus.h"

#include "channel/TakenValue.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PanelStatus", text);
}

// "0.4 s", "12 s", "3 min 5 s", "2 h 14 min": the value's age, as precise as it matters.
QString ageText(qint64 ageMs)
{
    // A clock set back since the value came must not read as a value from the future.
    const qint64 ms = qMax<qint64>(ageMs, 0);
    const qint64 s = ms / 1000;
    if (s < 10)
        return tr("%1 s").arg(ms / 1000.0, 0, 'f', 1);
    if (s < 60)
        return tr("%1 s").arg(s);
    if (s < 3600)
        return tr("%1 min %2 s").arg(s / 60).arg(s % 60);
    return tr("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

class Rows
{
public:
    void add(const QString &name, const QString &value)
    {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    }
    QString table() const
    {
        return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">%1</table>").arg(html);
    }

private:
    QString html;
};

} // namespace

QString PanelStatus::tooltipText(qint64 nowMs) const
{
    Rows rows;
    rows.add(tr("Module"), moduleName);
    rows.add(tr("Channel"), chAddress);
    rows.add(tr("Driver"),
             tr("%1, %2, %3")
                 .arg(driver, type.isEmpty() ? tr("no type") : tr("type %1").arg(type),
                      isParent ? tr("parent panel") : tr("not the parent")));
    if (last) {
        rows.add(tr("Raw value"), last->raw);
        rows.add(tr("Display value"), last->valueText());
    } else {
        rows.add(tr("Raw value"), tr("none yet"));
    }
    // Fifteen digits: every full scale a person writes, without an exponent up to 1e15.
    rows.add(tr("Full scale"), QString::number(fullScale, 'g', 15));
    if (last) {
        rows.add(tr("Level"),
                 last->levelName.isEmpty() ? tr("none (%1)").arg(last->level)
                                           : tr("%1 (%2)").arg(last->levelName).arg(last->level));
        rows.add(tr("Last value"),
                 tr("%1, %2 ago")
                     .arg(last->arrival().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                          ageText(nowMs - last->arrivalMs)));
    }
    rows.add(tr("Connection"), connectionState.isEmpty() ? tr("unknown") : connectionState);
    if (!lastError.isEmpty())
        rows.add(tr("Last error"), lastError);
    if (!alarm.isEmpty())
        rows.add(tr("Alarm"), alarm);
    return rows.table();
}
