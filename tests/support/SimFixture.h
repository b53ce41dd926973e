#pragma once

#include "IniFile.h"
#include "SimProcess.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>

// A simulated server of its own for every test function: two devices with constant rates, so
// that every count is known in advance (CT08 "Ct" with channels A at 1000 and B at 250 counts
// per second, 974 "Mca" with channel C at 500), and a key file of four keys. A test class
// derives from it and starts and stops the server in its init() and cleanup().
class SimFixture
{
public:
    explicit SimFixture(const QString &program);

    bool startSim();
    void stopSim() { sim.reset(); }
    QString program() const { return simProgram; }

    const QStringList keys { "alpha", "beta", "gamma", "delta" };
    IniFile files;
    QString keyPath;
    std::unique_ptr<SimProcess> sim;

private:
    QString simProgram;
};

// A line of the server's output behind its time stamp; `rest` is a regular expression.
QRegularExpression outputLine(const QString &rest);
