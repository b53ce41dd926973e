/*
 * Keeps alarm events in memory as a table, newest on top, and writes them out as CSV. append()
 * puts an event in row 0, drops what exceeds the bound and then signals the event to listeners.
 * Views read cells through data(), which maps a table column back to an event field, while
 * writeCsv() walks the same deque from its other end.
 */
#include "journal/AlarmJournal.h"

#include "files/Csv.h"

#include <QIODevice>

namespace {

const QStringList columns = AlarmEvent::csvHeader();

QStringList tableColumns()
{
    QStringList names { QStringLiteral("date"), QStringLiteral("time") };
    names.append(columns.mid(AlarmEvent::Module));
    return names;
}

// Built from `columns`, so it must stay below it: constants of one file are initialised in the
// order they stand.
const QStringList tableHeader = tableColumns();

} // namespace

AlarmJournal::AlarmJournal(QObject *parent)
    : QAbstractTableModel(parent)
{
    qRegisterMetaType<AlarmEvent>();
}

void AlarmJournal::append(const AlarmEvent &event)
{
    beginInsertRows(QModelIndex(), 0, 0);
    events.push_front(event);
    endInsertRows();
    // With 10000 rows held, the new one makes 10001, and row 10000, the oldest, goes.
    if (events.size() > size_t(maxRows)) {
        beginRemoveRows(QModelIndex(), maxRows, int(events.size()) - 1);
        events.resize(size_t(maxRows));
        endRemoveRows();
    }
    // Comes last, so that a listener finds the model already trimmed.
    emit appended(event);
}

bool AlarmJournal::writeCsv(QIODevice &device) const
{
    QString text = Csv::line(columns);
    for (auto it = events.crbegin(); it != events.crend(); ++it)
        text += Csv::line(it->csvFields());
    const QByteArray bytes = text.toUtf8();
    return device.write(bytes) == bytes.size();
}

int AlarmJournal::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(events.size());
}

int AlarmJournal::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : tableHeader.size();
}

QVariant AlarmJournal::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const AlarmEvent &event = eventAt(index.row());
    const int column = index.column();
    if (role == Qt::ToolTipRole && column < FirstField)
        return event.timeText();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case Date:
        return event.dateText();
    case TimeOfDay:
        return event.clockText();
    default:
        // Column 2 gives Module, column 3 the field after it.
        return event.field(AlarmEvent::Module + column - FirstField);
    }
}

QVariant AlarmJournal::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= tableHeader.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return tableHeader.at(section);
}
