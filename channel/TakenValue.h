#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One value as a channel took it: when it came, its text as the channel sent it, and what the
// monitor made of it. The trace export and the value log write it in the same columns.
struct TakenValue
{
    qint64 arrivalMs = 0; // milliseconds since the epoch
    QString raw;
    double value = 0.0; // on the display scale, where full scale reads 10
    int level = 0; // 0 and an empty name when no level holds the value
    QString levelName;

    QDateTime arrival() const { return QDateTime::fromMSecsSinceEpoch(arrivalMs); }
    // ISO 8601 local time with milliseconds and the offset from UTC, so that the hour that
    // repeats when clocks go back still reads unambiguously.
    QString arrivalText() const;
    // The display value in decimal, without the noise of its division.
    QString valueText() const;

    // Column names and fields: time, raw value, display value, level number, level name.
    static QStringList csvHeader();
    QStringList csvFields() const;
    // The same with the channel's module and address after the time, as the value log and
    // the trace export write them.
    static QStringList channelCsvHeader();
    QStringList channelCsvFields(const QString &module, const QString &address) const;
};

// So that queued connections and signal spies can carry it.
Q_DECLARE_METATYPE(TakenValue)
