/*
 * Presents the standing alarms as a flat table whose rows are indices into the fixed channel list.
 * Signals from the board and from shown channels end in markStale, which arms a single-shot timer;
 * refresh then compares the channels' present states with the rows and tells views the difference.
 * The members rows and shown describe the same set, one by position and one by channel, and must
 * change together. Cell contents are not stored: data reads them from the channel at the time of
 * asking.
 */
#include "session/AlarmSummary.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"
#include "session/AlarmBoard.h"

#include <QDateTime>

#include <algorithm>

namespace {

const ChannelAlarm &alarmOf(const Channel *channel)
{
    return channel->state()->alarm();
}

// The level the alarm latched; while shelved or out of service, which latch nothing, the
// level the values are in.
const AlertLevel *levelOf(const Channel *channel)
{
    const ChannelAlarm &alarm = alarmOf(channel);
    // Can still be null, when nothing is latched and the values are in no level; callers have to
    // check.
    return alarm.latchedLevel() ? alarm.latchedLevel() : channel->state()->level();
}

QString valueText(const Channel *channel)
{
    const TakenValue *last = channel->state()->last();
    if (!last)
        return QString();
    const QString &unit = channel->identity().unit;
    return unit.isEmpty() ? last->raw : last->raw + QLatin1Char(' ') + unit;
}

} // namespace

AlarmSummary::AlarmSummary(const QVector<Channel *> &channels, const AlarmBoard *board,
                           Clock *clock, int refreshMs, QObject *parent)
    : QAbstractTableModel(parent)
    , channels(channels)
    , board(board)
    , clock(clock)
    , refreshMs(refreshMs)
    , pass(clock)
    , shown(size_t(channels.size()), false)
{
    // Each batch of changes arms the timer anew in markStale, so an idle table causes no passes.
    pass.setSingleShot(true);
    connect(&pass, &ClockTimer::timeout, this, &AlarmSummary::refresh);
    connect(board, &AlarmBoard::changed, this, &AlarmSummary::markStale);
    // A new value changes the value column of a row, and nothing of a channel without one.
    for (int index = 0; index < channels.size(); ++index) {
        // Capturing the index is enough, since the channel list is const and its positions do not
        // shift.
        connect(channels.at(index)->state(), &ChannelState::changed, this,
                [this, index] { markStaleIfShown(index); });
    }
    // Fills the table with alarms that already stand at construction, for which no signal will
    // come.
    refresh();
}

int AlarmSummary::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int AlarmSummary::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Channel *AlarmSummary::channelAt(int row) const
{
    // An invalid model index has row -1 and so yields null, which data relies on for its first
    // check.
    return row >= 0 && row < int(rows.size()) ? channels.at(rows[size_t(row)]) : nullptr;
}

QString AlarmSummary::marks(const Channel *channel) const
{
    QStringList words;
    if (board->firstOut() == channel)
        words << tr("first out");
    if (alarmOf(channel).chattering())
        words << tr("chattering");
    return words.join(QStringLiteral(", "));
}

QVariant AlarmSummary::data(const QModelIndex &index, int role) const
{
    const Channel *channel = channelAt(index.row());
    if (!channel || (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole))
        return QVariant();
    const ChannelAlarm &alarm = alarmOf(channel);
    const bool sorting = role == SortRole;
    switch (index.column()) {
    case Priority:
        // Without a latched priority the cell stays blank, but sorting still gets the number 0.
        return alarm.latchedPriority() > 0 || sorting ? QVariant(alarm.latchedPriority())
                                                      : QVariant();
    case State:
        return sorting ? QVariant(int(alarm.state()))
                       : QVariant(ChannelAlarm::stateName(alarm.state()));
    case Entered: {
        // Shelved alarms, for example, latch nothing and have no time to show; sorting gets 0 as a
        // qint64, the same type as a real time.
        if (!alarm.latchedLevel())
            return sorting ? QVariant(qint64(0)) : QVariant();
        const QDateTime entered = QDateTime::fromMSecsSinceEpoch(alarm.enteredMs());
        if (sorting)
            return alarm.enteredMs();
        return role == Qt::ToolTipRole ? entered.toString(Qt::ISODate)
                                       : entered.toString(QStringLiteral("HH:mm:ss"));
    }
    case Module:
        return channel->moduleName();
    case Address:
        return channel->chAddress();
    case Level: {
        const AlertLevel *level = levelOf(channel);
        return level ? level->Name : QString();
    }
    case Value:
        return sorting ? QVariant(channel->state()->displayValue()) : QVariant(valueText(channel));
    case Marks:
        return marks(channel);
    default:
        return QVariant();
    }
}

QVariant AlarmSummary::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case Priority:
        return tr("Priority");
    case State:
        return tr("State");
    case Entered:
        return tr("Entered");
    case Module:
        return tr("Module");
    case Address:
        return tr("Channel");
    case Level:
        return tr("Level");
    case Value:
        return tr("Value");
    case Marks:
        return tr("Marks");
    default:
        return QVariant();
    }
}

void AlarmSummary::markStaleIfShown(int channel)
{
    // A channel without a row needs no pass for a new value; when its alarm starts to stand, the
    // board's changed signal brings it in.
    if (shown[size_t(channel)])
        markStale();
}

// The first change after a quiet spell is shown at the next turn of the event loop, the
// later ones no sooner than refreshMs after the last pass.
void AlarmSummary::markStale()
{
    // The waiting pass reads the states when it runs, so it covers this change as well.
    if (dirty)
        return;
    dirty = true;
    // With refreshMs 500 and the last pass at 10,000, a change at 10,200 waits 300 ms; one at
    // 12,000 gives -1,500, which is raised to 0.
    const qint64 wait = std::max<qint64>(lastPass + refreshMs - clock->monotonicMs(), 0);
    pass.start(int(wait));
}

void AlarmSummary::refresh()
{
    // refresh can also be called directly, while a pass is waiting; stopping the timer prevents a
    // needless second one.
    pass.stop();
    dirty = false;
    lastPass = clock->monotonicMs();
    // Taken once, so that both loops below work from the same picture, even if views react to the
    // row signals in between.
    std::vector<bool> standing(shown.size(), false);
    for (int index = 0; index < channels.size(); ++index)
        standing[size_t(index)] = alarmOf(channels.at(index)).state() != AlarmState::Normal;
    // The rows that went, a run at a time from the end, so that the rows before keep their
    // numbers.
    for (int row = int(rows.size()) - 1; row >= 0;) {
        if (standing[size_t(rows[size_t(row)])]) {
            --row;
            continue;
        }
        // With rows 1, 4, 5, 8 and only 1 and 8 still standing, row 3 is kept, rows 1 to 2 go as
        // one run, and the search goes on at row 0.
        int first = row;
        while (first > 0 && !standing[size_t(rows[size_t(first - 1)])])
            --first;
        // Qt requires this call before the rows change and endRemoveRows after, so that views can
        // keep selections and persistent indexes right.
        beginRemoveRows(QModelIndex(), first, row);
        for (int gone = first; gone <= row; ++gone)
            shown[size_t(rows[size_t(gone)])] = false;
        rows.erase(rows.begin() + first, rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // The rows that came, a run at a time, each at its place in the channel order.
    size_t row = 0;
    // The variable row counts the shown channels passed so far, which is the place where a new one
    // belongs. With rows 1 and 8, new channels 3 and 4 are met at row 1 and announced as rows 1 to
    // 2, giving 1, 3, 4, 8. The removals had to come first: from here on each shown channel is a
    // standing one.
    for (int index = 0; index < channels.size();) {
        if (!standing[size_t(index)] || shown[size_t(index)]) {
            if (shown[size_t(index)])
                ++row;
            ++index;
            continue;
        }
        int end = index;
        while (end < channels.size() && standing[size_t(end)] && !shown[size_t(end)])
            ++end;
        beginInsertRows(QModelIndex(), int(row), int(row) + end - index - 1);
        for (int added = index; added < end; ++added) {
            rows.insert(rows.begin() + std::ptrdiff_t(row++), added);
            shown[size_t(added)] = true;
        }
        endInsertRows();
        index = end;
    }
    // Covers every row, since no record is kept of which values changed. An empty table is left
    // out, as it has no last row to name.
    if (!rows.empty())
        emit dataChanged(index(0, 0), index(int(rows.size()) - 1, ColumnCount - 1));
}
