/*
 * Writes the configuration and key files once per test object, then starts a fresh simulator on
 * them before each test function and destroys it afterwards.
 */
#include "SimTestCase.h"

#include <QtTest>

namespace {

const QByteArray driverIni = "[Ct]\nType=CT08\nChannels=A, B\n"
                             "[Ct.A]\nModel=constant\nRate=1000\n"
                             "[Ct.B]\nModel=constant\nRate=250\n"
                             "[Mca]\nType=974\nChannels=C\n"
                             "[Mca.C]\nModel=constant\nRate=500\n";

} // namespace

SimTestCase::SimTestCase()
    : files(driverIni, QStringLiteral("drivers.ini"))
{
    // The mixed separators still give four keys, in the order of `keys`.
    keyPath = files.writeBeside(QStringLiteral("sim.key"), "alpha beta\n\tgamma\ndelta\n");
}

QString SimTestCase::program()
{
    return QStringLiteral(KOVRA_SIM_BINARY);
}

void SimTestCase::init()
{
    sim = std::make_unique<SimProcess>(program());
    // Port 0 lets the system choose, and start() reads the number back. When this check fails, Qt
    // Test does not run the test function.
    QVERIFY(sim->start({ "--port", "0", "--keys", keyPath, "--config", files.path() }));
}

void SimTestCase::cleanup()
{
    sim.reset();
}

QRegularExpression outputLine(const QString &rest)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ") + rest + '$');
}
