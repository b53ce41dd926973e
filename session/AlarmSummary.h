#pragma once

#include "clock/ClockTimer.h"

#include <QAbstractTableModel>
#include <QVector>

#include <vector>

class AlarmBoard;
class Channel;
class Clock;

// "Active alarms": a row for every channel whose alarm is not Normal, in the session's
// channel order (AlarmSummaryOrder sorts them), with its priority, state, time of entry,
// module, channel address, latched level, current value and marks ("first out",
// "chattering").
//
// Alarms and values change far more often than a screen can show: a change only marks the
// rows stale, and they are brought up to date at most once every refreshMs, in one pass that
// removes and inserts the rows that came and went and then tells one change of the rest. A
// selection in a view keeps its rows through it.
class AlarmSummary : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Priority, State, Entered, Module, Address, Level, Value, Marks, ColumnCount };
    // What a column sorts by: the priority as a number (0 while none is latched), the state's
    // number, the time of entry, the display value; the text for the rest.
    static constexpr int SortRole = Qt::UserRole;

    // The channels and the board are the session's and outlive the summary; its passes wait
    // on `clock`.
    AlarmSummary(const QVector<Channel *> &channels, const AlarmBoard *board, Clock *clock,
                 int refreshMs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    Channel *channelAt(int row) const;
    // Whether a pass is due for changes not yet shown.
    bool stale() const { return dirty; }

public slots:
    // Brings the rows up to date now.
    void refresh();

private:
    void markStale();
    void markStaleIfShown(int channel);
    QString marks(const Channel *channel) const;

    const QVector<Channel *> channels;
    const AlarmBoard *board;
    const Clock *clock;
    const int refreshMs;
    ClockTimer pass;
    // The indices in `channels` of the rows, ascending.
    std::vector<int> rows;
    std::vector<bool> shown; // by channel index
    bool dirty = false;
    qint64 lastPass = 0;
};
