#pragma once

#include "channel/AlarmEvent.h"

#include <QAbstractTableModel>

#include <deque>

class QIODevice;

// The alarm journal: every alarm event of the run, newest in the top row. Its columns are
// the fields of AlarmEvent in the order of AlarmEvent::csvHeader, but for the time, which the
// table shows as two, the local date and the local time of day ("03:12:09.135"), with the
// ISO 8601 time of the export and the journal file as their tooltip. It keeps the newest
// maxRows events; older ones leave the journal (the journal file, when there is one, keeps
// them).
class AlarmJournal : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int maxRows = 10000;
    // The table's first columns; from FirstField on, AlarmEvent's fields from Module on.
    enum Column { Date, TimeOfDay, FirstField };

    explicit AlarmJournal(QObject *parent = nullptr);

    // Puts the event in the top row; then, beyond maxRows, the oldest row goes.
    void append(const AlarmEvent &event);
    // Row 0 is the newest.
    const AlarmEvent &eventAt(int row) const { return events.at(size_t(row)); }

    // The rows as CSV (RFC 4180): the header, then the rows oldest first, as they happened
    // and as the journal file has them. Returns whether every byte was written.
    bool writeCsv(QIODevice &device) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Each event as it is appended.
    void appended(const AlarmEvent &event);

private:
    std::deque<AlarmEvent> events; // newest first
};
