#pragma once

#include <QString>
#include <QVector>

// One row of the alarm journal's file, read back by the names of its header's columns. A
// column that the file's header lacks reads as empty.
struct JournalRow
{
    qint64 timeMs = 0;
    QString module; // empty for the monitor's own rows
    QString address;
    QString event; // "entered", "acknowledged", "shelved", "connection lost", ...
    QString levelName;
    QString raw;
    QString priority;
    QString operatorName;
    QString comment;
};

// The rows of a journal file in their order, and which of the columns that came after the
// first seven its header names: a journal written before them tells no priorities, no
// operators and nothing of shelving or floods, which the report then calls unknown.
struct JournalRows
{
    QVector<JournalRow> rows;
    bool hasPriority = false;
    bool hasOperator = false;
    // Shelving, services, floods and the monitor's own rows came into the journal with its
    // priorities.
    bool tellsManagement() const { return hasPriority; }

    // Reads the file at `path` (RFC 4180, UTF-8, a header first). False, with the reason in
    // `error`, when it cannot be read or its header names no "time" and no "event" column.
    // A row whose time does not read is left out.
    bool read(const QString &path, QString *error);
    // The same of the file's bytes.
    bool parse(const QByteArray &bytes, QString *error);
};
