#pragma once

#include "files/CsvLog.h"

#include <QObject>
#include <QString>
#include <QVector>

class QSettings;
class Channel;
struct TakenValue;

// The opt-in record of every value of every channel ("Value Log" in [General]): one CSV line
// per value (CsvLog), appended and handed to the system at once, so that a crash of the monitor
// loses nothing already taken. The file is opened for appending, so rotation by truncating it
// in place (logrotate's copytruncate) just lets the next line start the file again, with its
// header. Each value's line is written whole or not at all, so a full disk leaves no torn
// line. When the file cannot be opened or written, one warning says so, with the system's
// reason, and logging ends; the monitor goes on measuring either way.
class ValueLog : public QObject
{
    Q_OBJECT

public:
    // The log the configuration asks for, logging every channel, or null when it names none.
    static ValueLog *start(const QSettings &settings, const QVector<Channel *> &channels,
                           QObject *parent);

    ValueLog(const QString &path, QObject *parent);

    void watch(const Channel *channel);

private:
    void append(const QString &moduleName, const QString &chAddress, const TakenValue &value);

    CsvLog log;
};
