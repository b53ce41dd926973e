#pragma once

#include "IniFile.h"
#include "SimProcess.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

// The base of a test class of the simulated server. Qt Test runs the init() and cleanup()
// slots here around each test function, so that every one meets a server of its own: two
// devices with constant rates, so that every count is known in advance (CT08 "Ct" with
// channels A at 1000 and B at 250 counts per second, 974 "Mca" with channel C at 500), and a
// key file of four keys.
class SimTestCase : public QObject
{
    Q_OBJECT

public:
    SimTestCase();

protected:
    static QString program();

    const QStringList keys { "alpha", "beta", "gamma", "delta" };
    IniFile files;
    QString keyPath;
    std::unique_ptr<SimProcess> sim;

private slots:
    void init();
    void cleanup();
};

// A line of the server's output behind its time stamp; `rest` is a regular expression.
QRegularExpression outputLine(const QString &rest);
