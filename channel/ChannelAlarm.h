#pragma once

#include <QMetaType>
#include <QString>

#include <deque>
#include <vector>

class Clock;
struct AlertLevel;

// Who did something to an alarm, from where, and why.
struct AlarmAction
{
    QString operatorName;
    QString host;
    QString comment;
};

// The states of a channel's alarm, as control rooms name them.
enum class AlarmState {
    Normal,
    Unacknowledged, // in alarm, not acknowledged
    Acknowledged, // in alarm, acknowledged
    ReturnedUnacknowledged, // back to normal, never acknowledged: the latch
    Shelved,
    OutOfService,
};

// One change of a channel's alarm, for the journal and whoever follows the alarms.
struct AlarmChange
{
    enum class Kind {
        Entered, // values entered an alarm level
        Changed, // they moved to another alarm level, raising no new alarm
        Left, // they returned out of every alarm level
        Acknowledged,
        Shelved,
        Unshelved,
        OutOfService,
        ReturnedToService,
    };

    Kind kind = Kind::Entered;
    qint64 atMs = 0; // wall time, milliseconds since the epoch
    const AlertLevel *level = nullptr; // the level entered, moved to, left or latched
    // An entry that raised a new unacknowledged alarm (an entry of the same or a lower
    // priority while one is latched only goes on with it).
    bool raised = false;
    AlarmAction by;
};

// One channel's alarm: what its values, filtered by their level's delays and deadband, and
// the operators' actions make of it.
//
// An alarm latches the highest-priority level that it reached and the time it first entered;
// entering a level of a higher priority than the latched one raises a new unacknowledged
// alarm, a move to one of the same or a lower priority keeps the acknowledgement. A shelved or
// out-of-service channel raises nothing; when it comes back while its values are in an alarm
// level, a new unacknowledged alarm is raised. A channel whose alarm entered chatterEntries
// times within chatterWindowMs chatters until chatterQuietMs pass without an entry.
class ChannelAlarm
{
public:
    static constexpr int chatterEntries = 3;
    static constexpr qint64 chatterWindowMs = 60'000;
    static constexpr qint64 chatterQuietMs = 10 * 60'000;

    using Changes = std::vector<AlarmChange>;

    explicit ChannelAlarm(const Clock *clock);

    // "Unacknowledged", "Returned unacknowledged", "Out of service": the state as the
    // operator reads it; "Normal" for Normal.
    static QString stateName(AlarmState state);

    // A value x on the display scale, in `level` (null: none), that came now, or at the wall
    // time atMs, which dates what it changes.
    Changes takeValue(const AlertLevel *level, double x);
    Changes takeValue(const AlertLevel *level, double x, qint64 atMs);
    // Empty when nothing was unacknowledged.
    Changes acknowledge(const AlarmAction &by);
    // Shelved for durationMs; a reason is required (nothing happens without one).
    Changes shelve(qint64 durationMs, const AlarmAction &by);
    Changes unshelve(const AlarmAction &by);
    Changes takeOutOfService(const AlarmAction &by);
    Changes returnToService(const AlarmAction &by);
    // The time-driven changes: the end of a shelving, the end of chattering.
    Changes review();
    // An alarm that a former run left unacknowledged, latched at `level` since enteredMs (wall
    // time): Returned unacknowledged until values or an operator say otherwise. Only while
    // Normal.
    void restoreLatch(const AlertLevel *level, qint64 enteredMs);

    AlarmState state() const;
    bool unacknowledged() const
    {
        return state() == AlarmState::Unacknowledged
            || state() == AlarmState::ReturnedUnacknowledged;
    }
    // The worst level of the alarm standing or latched now; null while Normal, shelved or out
    // of service.
    const AlertLevel *latchedLevel() const { return latched; }
    // Wall time of the alarm's first entry.
    qint64 enteredMs() const { return enteredAt; }
    // The alarm level that the values are in now, after the filters; null: none.
    const AlertLevel *activeLevel() const { return active; }
    // 0 while nothing is latched.
    int latchedPriority() const;
    // The latched level's name and the local time of entry: "Alarm 14:02:11"; empty while
    // nothing is latched.
    QString label() const;
    bool chattering() const;
    // While shelved: until when (wall time), and why; while out of service: why.
    qint64 shelvedUntilMs() const;
    const QString &suppressionReason() const { return reason; }

private:
    enum class Suppression { None, Shelved, OutOfService };

    void enter(const AlertLevel *level, qint64 atMs, Changes &changes);
    void leave(qint64 atMs, Changes &changes);
    void raise(const AlertLevel *level, qint64 atMs, Changes &changes);
    void noteEntry();
    Changes endSuppression(AlarmChange::Kind kind, const AlarmAction &by);
    AlarmChange change(AlarmChange::Kind kind, const AlertLevel *level,
                       const AlarmAction &by = AlarmAction()) const;
    AlarmChange changeAt(qint64 atMs, AlarmChange::Kind kind, const AlertLevel *level) const;

    const Clock *clock;
    // The alarm level that the values are in, after the filters.
    const AlertLevel *active = nullptr;
    // The alarm level that values have been in since pendingSince, waiting for its On Delay.
    const AlertLevel *pending = nullptr;
    qint64 pendingSince = 0;
    // Since when values have been out of the active level; -1: they are in it.
    qint64 outSince = -1;
    const AlertLevel *latched = nullptr;
    qint64 enteredAt = 0;
    bool acknowledged = false;
    Suppression suppression = Suppression::None;
    qint64 shelvedUntil = 0; // monotonic
    qint64 shelvedUntilWall = 0;
    QString reason;
    std::deque<qint64> entries; // monotonic, the last chatterWindowMs
    // label() of the latch it was made for.
    struct Label
    {
        const AlertLevel *level = nullptr;
        qint64 enteredMs = 0;
        QString text;
    };
    mutable Label labelled;
    qint64 lastEntry = 0;
    bool chatters = false;
};

// So that queued connections and signal spies can carry it.
Q_DECLARE_METATYPE(AlarmChange)
