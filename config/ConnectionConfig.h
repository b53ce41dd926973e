#pragma once

#include <QString>

class QSettings;

// The four texts that the client is set up with; the port stays text, the client converts it.
struct ConnectionConfig
{
    QString ip;
    QString port;
    QString nodeName;
    QString keyFile;
};

ConnectionConfig readConnectionConfig(const QSettings &settings);
