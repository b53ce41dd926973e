/*
 * Gathers the alarm changes of the channels into one stream of journal rows and answers which
 * alarms stand and how urgent they are. A change comes in by ChannelState::alarmChanged, passes
 * through record, and leaves as happened, then raised if it is a new alarm, then changed. Operator
 * actions go the other way: they are signed and handed to the channel's state, and no row is
 * written for them here. Flood state is fed by record and, while a flood lasts, by a timer;
 * restore rebuilds the latched alarms from a former run's journal.
 */
#include "session/AlarmBoard.h"

#include "channel/Channel.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"
#include "journal/AlarmJournal.h"

#include <QHash>

#include <algorithm>

namespace {

// How often a flood is looked at for its end.
constexpr int floodReviewMs = 1000;

AlarmEvent::Kind eventKind(AlarmChange::Kind kind)
{
    // There is no default case, so that a compiler that checks switches over enumerations can
    // point out a kind added later. The return after the switch is reached only by a value outside
    // the listed kinds.
    switch (kind) {
    case AlarmChange::Kind::Entered:
        return AlarmEvent::Kind::Entered;
    case AlarmChange::Kind::Changed:
        return AlarmEvent::Kind::Changed;
    case AlarmChange::Kind::Left:
        return AlarmEvent::Kind::Left;
    case AlarmChange::Kind::Acknowledged:
        return AlarmEvent::Kind::Acknowledged;
    case AlarmChange::Kind::Shelved:
        return AlarmEvent::Kind::Shelved;
    case AlarmChange::Kind::Unshelved:
        return AlarmEvent::Kind::Unshelved;
    case AlarmChange::Kind::OutOfService:
        return AlarmEvent::Kind::OutOfService;
    case AlarmChange::Kind::ReturnedToService:
        return AlarmEvent::Kind::ReturnedToService;
    }
    return AlarmEvent::Kind::Entered;
}

const ChannelAlarm &alarmOf(const Channel *channel)
{
    return channel->state()->alarm();
}

} // namespace

bool AlarmBoard::moreUrgent(const Channel *a, const Channel *b)
{
    const ChannelAlarm &one = alarmOf(a);
    const ChannelAlarm &other = alarmOf(b);
    if (one.unacknowledged() != other.unacknowledged())
        return one.unacknowledged();
    // A latched priority of 0 means none and counts as 99, so it sorts behind the real ones.
    // Acknowledgement was compared before this: an unacknowledged priority 3 goes ahead of an
    // acknowledged priority 1.
    const int priority = one.latchedPriority() > 0 ? one.latchedPriority() : 99;
    const int otherPriority = other.latchedPriority() > 0 ? other.latchedPriority() : 99;
    if (priority != otherPriority)
        return priority < otherPriority;
    // Strictly greater, so two alarms equal in everything are neither before the other, which
    // std::stable_sort requires of its comparison.
    return one.enteredMs() > other.enteredMs();
}

AlarmBoard::AlarmBoard(const QVector<Channel *> &channels, Clock *clock, const AlarmConfig &config,
                       QObject *parent)
    : QObject(parent)
    , channels(channels)
    , clock(clock)
    , bounds(config)
    , flood(clock, config.floodAlarms, config.floodMinutes)
    , floodReview(clock)
{
    for (const Channel *channel : channels) {
        // The signal carries only the change, so each connection captures the channel it belongs
        // to.
        connect(channel->state(), &ChannelState::alarmChanged, this,
                [this, channel](const AlarmChange &change) { record(channel, change); });
    }
    // Only the interval is set here; followFlood starts the timer when a flood begins and stops it
    // when it ends.
    floodReview.setInterval(floodReviewMs);
    connect(&floodReview, &ClockTimer::timeout, this, &AlarmBoard::reviewFlood);
}

AlarmEvent AlarmBoard::row(AlarmEvent::Kind kind) const
{
    AlarmEvent event;
    event.timeMs = clock->wallMs();
    event.kind = kind;
    return event;
}

void AlarmBoard::record(const Channel *channel, const AlarmChange &change)
{
    const ChannelState *state = channel->state();
    AlarmEvent event = row(eventKind(change.kind));
    // The change's own time replaces the wall time that row() filled in, so the row is dated when
    // the alarm changed.
    event.timeMs = change.atMs;
    event.moduleName = channel->moduleName();
    event.chAddress = channel->chAddress();
    if (change.level) {
        event.level = change.level->Level;
        event.levelName = change.level->Name;
        event.priority = change.level->alarmPriority();
    }
    event.raw = state->last() ? state->last()->raw : QString();
    event.operatorName = change.by.operatorName;
    event.host = change.by.host;
    event.comment = change.by.comment;
    // Gives up the first-out place once its channel latches nothing any more. This comes before
    // the check below, so that a place freed by this change is not taken for occupied.
    if (first == channel && !state->alarm().latchedLevel())
        first = nullptr;
    if (change.raised && !first) {
        // Any other channel with a latched level rules this one out. If A was first and clears
        // while B is still latched, a newly raised C does not become first: the place stays empty
        // until an alarm is raised with no other latched.
        const bool alone = std::none_of(channels.cbegin(), channels.cend(), [channel](auto *c) {
            return c != channel && alarmOf(c).latchedLevel();
        });
        if (alone) {
            first = channel;
            // Set before the row is emitted, so that the journal gets the mark; it replaces a
            // comment that came with the change.
            event.comment = QStringLiteral("first out");
        }
    }
    emit happened(event);
    if (change.raised) {
        const int priority = change.level ? change.level->alarmPriority() : 0;
        // Priorities 1 to 4 map to slots 0 to 3; a change without a level gives 0 and is not
        // counted.
        if (priority >= 1 && priority <= int(raisedCounts.size()))
            ++raisedCounts[priority - 1];
        // Runs after the alarm's own row was emitted, so a row for the flood's beginning follows
        // the row of the alarm that set it off.
        followFlood(flood.raised());
        emit raised(channel);
    }
    emit changed();
}

void AlarmBoard::followFlood(AlarmFlood::Change change)
{
    if (change == AlarmFlood::Change::None)
        return;
    const bool began = change == AlarmFlood::Change::Began;
    AlarmEvent event = row(began ? AlarmEvent::Kind::FloodBegan : AlarmEvent::Kind::FloodEnded);
    if (began) {
        event.comment = flood.text();
        floodReview.start();
    } else {
        floodReview.stop();
    }
    emit happened(event);
}

// A flood ends by time passing, with no alarm to report it, hence the timer. followFlood emits
// only the row, so changed is emitted here, and only when the flood's state did change.
void AlarmBoard::reviewFlood()
{
    const AlarmFlood::Change change = flood.review();
    followFlood(change);
    if (change != AlarmFlood::Change::None)
        emit changed();
}

void AlarmBoard::note(AlarmEvent::Kind kind)
{
    emit happened(row(kind));
}

void AlarmBoard::restore(const AlarmJournal &journal)
{
    struct Latch
    {
        QString levelName;
        int priority = 0;
        qint64 enteredMs = 0;
    };
    QHash<QString, Latch> open; // by module and channel address
    // The journal has its newest row first, so counting down replays the rows in the order they
    // happened.
    for (int row = journal.rowCount() - 1; row >= 0; --row) {
        const AlarmEvent &event = journal.eventAt(row);
        if (!event.aboutChannel())
            continue;
        // The separator keeps module "A1" with address "2" apart from module "A" with address
        // "12".
        const QString key = event.moduleName + QLatin1Char('\n') + event.chAddress;
        switch (event.kind) {
        case AlarmEvent::Kind::Entered:
        case AlarmEvent::Kind::Changed: {
            Latch &latch = open[key];
            // Priority 0 marks a latch that operator[] has just created. After that only a more
            // urgent row replaces the level, so the worst one reached is kept.
            if (latch.priority == 0 || (event.priority > 0 && event.priority < latch.priority)) {
                const bool first = latch.priority == 0;
                latch.levelName = event.levelName;
                latch.priority = event.priority > 0 ? event.priority : AlertLevel::defaultPriority;
                // A priority 3 entered at 10:00 and changed to priority 1 at 10:05 keeps 10:00 as
                // its time; a second Entered row of priority 1 at 10:05 would move it to 10:05.
                if (first || event.kind == AlarmEvent::Kind::Entered)
                    latch.enteredMs = event.timeMs;
            }
            break;
        }
        case AlarmEvent::Kind::Acknowledged:
        case AlarmEvent::Kind::Shelved:
        case AlarmEvent::Kind::OutOfService:
            open.remove(key);
            break;
        // Left falls in here on purpose of the latch: an alarm that went away without being
        // acknowledged stays open.
        default:
            break;
        }
    }
    for (Channel *channel : channels) {
        const auto found
            = open.constFind(channel->moduleName() + QLatin1Char('\n') + channel->chAddress());
        if (found == open.cend() || !channel->state()->levelTable())
            continue;
        // The journal holds only the level's name, so it is looked up in the present table. If
        // that name is gone or is no longer an alarm level, the alarm is not restored.
        for (const AlertLevel &level : channel->state()->levelTable()->levels) {
            if (level.Name == found->levelName && level.isAlarm()) {
                channel->state()->restoreAlarm(&level, found->enteredMs);
                break;
            }
        }
    }
    emit changed();
}

AlarmAction AlarmBoard::action(const QString &comment) const
{
    return AlarmAction { who.name(), who.host(), comment };
}

QVector<const Channel *> AlarmBoard::active() const
{
    QVector<const Channel *> standing;
    for (const Channel *channel : channels) {
        if (alarmOf(channel).state() != AlarmState::Normal)
            standing.append(channel);
    }
    // Stable, so that alarms of equal urgency keep the channel order.
    std::stable_sort(standing.begin(), standing.end(), moreUrgent);
    return standing;
}

QVector<const Channel *> AlarmBoard::unacknowledged() const
{
    QVector<const Channel *> raisedNow;
    for (const Channel *channel : channels) {
        if (alarmOf(channel).unacknowledged())
            raisedNow.append(channel);
    }
    std::stable_sort(raisedNow.begin(), raisedNow.end(), moreUrgent);
    return raisedNow;
}

int AlarmBoard::unacknowledgedCount() const
{
    return int(std::count_if(channels.cbegin(), channels.cend(), [](const Channel *channel) {
        return alarmOf(channel).unacknowledged();
    }));
}

QString AlarmBoard::summary() const
{
    QStringList alarms;
    for (const Channel *channel : unacknowledged())
        alarms << channel->moduleName() + QLatin1Char(' ') + alarmOf(channel).label();
    return alarms.join(QStringLiteral(", "));
}

QSet<QString> AlarmBoard::soundingLevels() const
{
    // Sounds of the less urgent priorities hold while a flood lasts.
    constexpr int lastHeldInFlood = 3;
    QSet<QString> levels;
    int worst = 0;
    for (const Channel *channel : unacknowledged()) {
        const int priority = alarmOf(channel).latchedPriority();
        // The list runs from most to least urgent, so the first differing priority ends the
        // search: 2, 2, 3 gives the level names of the two alarms of priority 2.
        if (worst > 0 && priority != worst)
            break;
        // If the most urgent alarm is already of priority 3 or 4 in a flood, the loop ends at once
        // and the set is empty.
        if (flood.flooding() && priority >= lastHeldInFlood)
            break;
        worst = priority;
        levels.insert(alarmOf(channel).latchedLevel()->Name);
    }
    return levels;
}

void AlarmBoard::acknowledge(Channel *channel, const QString &comment)
{
    channel->state()->acknowledge(action(comment));
}

void AlarmBoard::shelve(Channel *channel, qint64 durationMs, const QString &reason)
{
    // Widened before multiplying, because from 597 hours on the milliseconds exceed a 32-bit int.
    // With a limit of 8 hours, a request for 12 is cut to 28,800,000 ms.
    const qint64 longest = qint64(bounds.maxShelveHours) * 3'600'000;
    channel->state()->shelve(std::min(durationMs, longest), action(reason));
}

void AlarmBoard::unshelve(Channel *channel)
{
    channel->state()->unshelve(action());
}

void AlarmBoard::takeOutOfService(Channel *channel, const QString &reason)
{
    channel->state()->takeOutOfService(action(reason));
}

void AlarmBoard::returnToService(Channel *channel)
{
    channel->state()->returnToService(action());
}

// Each channel is acknowledged on its own and without a comment, whether or not it has an
// unacknowledged alarm.
void AlarmBoard::acknowledgeAll()
{
    for (Channel *channel : channels)
        acknowledge(channel);
}
