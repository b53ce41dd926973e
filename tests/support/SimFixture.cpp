/*
 * Writes the device configuration and the key file once, at construction; each startSim() then
 * launches a new process on the same files.
 */
#include "SimFixture.h"

namespace {

const QByteArray driverIni = "[Ct]\nType=CT08\nChannels=A, B\n"
                             "[Ct.A]\nModel=constant\nRate=1000\n"
                             "[Ct.B]\nModel=constant\nRate=250\n"
                             "[Mca]\nType=974\nChannels=C\n"
                             "[Mca.C]\nModel=constant\nRate=500\n";

} // namespace

SimFixture::SimFixture(const QString &program)
    : files(driverIni, QStringLiteral("drivers.ini"))
    , simProgram(program)
{
    // Blanks, tabs and line ends all separate keys here; the four words have to match `keys` in
    // order.
    keyPath = files.writeBeside(QStringLiteral("sim.key"), "alpha beta\n\tgamma\ndelta\n");
}

bool SimFixture::startSim()
{
    sim = std::make_unique<SimProcess>(simProgram);
    return sim->start({ "--port", "0", "--keys", keyPath, "--config", files.path() });
}

QRegularExpression outputLine(const QString &rest)
{
    // `rest` goes in unescaped, so alternatives need a group of their own: "a|b" would split the
    // anchors.
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ") + rest + '$');
}
