#include "AlarmBoard.h"

#include "ChannelState.h"
#include "aIC.h"

#include <algorithm>

AlarmBoard::AlarmBoard(const QVector<aIC *> &panels, QObject *parent)
    : QObject(parent)
    , panels(panels)
{
    for (const aIC *panel : panels)
        connect(panel->channel(), &ChannelState::alarmChanged, this, &AlarmBoard::changed);
}

QVector<const aIC *> AlarmBoard::unacknowledged() const
{
    QVector<const aIC *> raised;
    for (const aIC *panel : panels) {
        if (panel->channel()->alarm().unacknowledged)
            raised.append(panel);
    }
    std::stable_sort(raised.begin(), raised.end(), [](const aIC *a, const aIC *b) {
        return a->channel()->alarm().enteredMs > b->channel()->alarm().enteredMs;
    });
    return raised;
}

int AlarmBoard::unacknowledgedCount() const
{
    return int(std::count_if(panels.cbegin(), panels.cend(), [](const aIC *panel) {
        return panel->channel()->alarm().unacknowledged;
    }));
}

QString AlarmBoard::summary() const
{
    QStringList alarms;
    for (const aIC *panel : unacknowledged())
        alarms << panel->moduleName() + QLatin1Char(' ') + panel->channel()->alarm().label();
    return alarms.join(QStringLiteral(", "));
}

void AlarmBoard::acknowledgeAll()
{
    for (aIC *panel : panels)
        panel->acknowledge();
}
