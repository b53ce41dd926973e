/*
 * Gathers the alarms of all panels in one place. A channel's alarmChanged() leads to record(),
 * which builds a journal row and emits it. The queries keep no copy of the alarm state: they read
 * the channels afresh at each call, so they match what the channels hold at that moment.
 */
#include "AlarmBoard.h"

#include "AlertLevel.h"
#include "aIC.h"

#include <algorithm>

AlarmBoard::AlarmBoard(const QVector<aIC *> &panels, QObject *parent)
    : QObject(parent)
    , panels(panels)
{
    for (const aIC *panel : panels) {
        // The panel is captured because the signal carries just the kind of change and its time,
        // while the row also needs the module and address.
        connect(panel->channel(), &ChannelState::alarmChanged, this,
                [this, panel](ChannelState::AlarmEvent what, qint64 atMs) {
                    record(panel, what, atMs);
                });
    }
}

void AlarmBoard::record(const aIC *panel, ChannelState::AlarmEvent what, qint64 atMs)
{
    const ChannelState *channel = panel->channel();
    AlarmEvent event;
    event.timeMs = atMs;
    event.moduleName = panel->moduleName();
    event.chAddress = panel->channelAddress();
    switch (what) {
    case ChannelState::AlarmEvent::Entered:
        event.kind = AlarmEvent::Kind::Entered;
        break;
    case ChannelState::AlarmEvent::Left:
        event.kind = AlarmEvent::Kind::Left;
        break;
    case ChannelState::AlarmEvent::Acknowledged:
        event.kind = AlarmEvent::Kind::Acknowledged;
        break;
    }
    // The level is read from the channel while its signal is handled, for Left and Acknowledged
    // too. The channel must therefore still hold a valid level pointer when it emits.
    event.level = channel->alarm().level->Level;
    event.levelName = channel->alarm().level->Name;
    // A channel without a last value gives an empty raw field.
    event.raw = channel->last() ? channel->last()->raw : QString();
    emit happened(event);
    emit changed();
}

QVector<const aIC *> AlarmBoard::unacknowledged() const
{
    QVector<const aIC *> raised;
    for (const aIC *panel : panels) {
        if (panel->channel()->alarm().unacknowledged)
            raised.append(panel);
    }
    // Later entry times come first: an alarm entered at 14:03:00 precedes one from 14:02:11. Equal
    // times keep the order of the panels, so the summary does not reshuffle between calls.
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

QSet<QString> AlarmBoard::unacknowledgedLevels() const
{
    // Being a set, it names a level once even when several channels stand in it.
    QSet<QString> levels;
    for (const aIC *panel : panels) {
        if (panel->channel()->alarm().unacknowledged)
            levels.insert(panel->channel()->alarm().level->Name);
    }
    return levels;
}

void AlarmBoard::acknowledgeAll()
{
    for (aIC *panel : panels)
        panel->acknowledge();
}
