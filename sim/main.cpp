/*
 * Starts the simulator and runs it until a stop signal. Options, key file and driver configuration
 * are read first, and a failure in one of them ends the program before it listens. Then the router
 * gets its counter drivers, the server opens its port and the event loop carries the traffic. The
 * log and the router are declared before the server, which keeps references to both and so must be
 * destroyed first.
 */
#include "client/KeyFile.h"
#include "process/StopSignals.h"
#include "sim/CounterDriver.h"
#include "sim/DriverConfig.h"
#include "sim/Router.h"
#include "sim/SimLog.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>

namespace {

enum ExitStatus { Stopped = 0, CannotStart = 1, BadCommandLine = 2 };

void printError(const QString &text)
{
    std::fputs(QStringLiteral("kovra-sim: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

// A failure is reported through *error, which is left untouched on success, so the caller passes
// in an empty string and tests that afterwards.
QStringList readKeyFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + QLatin1String(": ") + file.errorString();
        return {};
    }
    const QStringList keys = KeyFile::readKeys(file);
    // Without keys every client would get in with an empty key.
    if (keys.isEmpty())
        *error = path + QLatin1String(": holds no key");
    return keys;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    const SimOptionsResult parsed = parseSimOptions(app.arguments());
    if (!parsed.error.isEmpty()) {
        printError(parsed.error + QLatin1String("\n\n") + parsed.usage);
        return BadCommandLine;
    }
    const SimOptions &options = parsed.options;
    if (options.help) {
        std::fputs(parsed.usage.toLocal8Bit().constData(), stdout);
        return Stopped;
    }

    QString error;
    const QStringList keys = readKeyFile(options.keyFile, &error);
    if (!error.isEmpty()) {
        printError(error);
        return CannotStart;
    }
    // Used only for the driver configuration; with --seed the same number reaches it in each run.
    const std::uint64_t seed = options.seed.value_or(QRandomGenerator::global()->generate64());
    std::vector<DriverDefinition> drivers;
    if (!options.driverFile.isEmpty()) {
        drivers = readDriverConfig(options.driverFile, seed, &error);
        if (!error.isEmpty()) {
            printError(error);
            return CannotStart;
        }
    }

    // A reader that went away must not kill the server through a write to standard output.
    std::signal(SIGPIPE, SIG_IGN);

    SimLog log;
    QElapsedTimer clock;
    clock.start();
    Router router(log);
    QStringList channels;
    // The addresses are gathered before the next loop, which moves each definition into its
    // driver. A definition "D" with a channel "1" gives "D.1".
    for (const DriverDefinition &definition : drivers) {
        for (const ChannelDefinition &channel : definition.channels)
            channels.append(definition.name + QLatin1Char('.') + channel.name);
    }
    for (DriverDefinition &definition : drivers) {
        auto *driver = new CounterDriver(std::move(definition), clock, &router);
        driver->setPaced(options.paced);
        driver->setSpeed(options.speed);
        router.addNode(driver);
    }
    SimServer server(keys, router, log, options.faults, channels);
    // Set before any connection is taken, since the server applies the flag to each socket as it
    // takes it.
    if (!options.paced)
        server.sendWithoutDelay();
    if (!server.listen(options.port)) {
        printError(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                       .arg(options.port)
                       .arg(server.errorString()));
        return CannotStart;
    }

    StopSignals stopSignals;
    // quit() makes exec() return 0, the value of Stopped, so "stopped" is logged after this event.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, [&](int signalNumber) {
        log.event(QStringLiteral("stopping on signal %1").arg(signalNumber));
        app.quit();
    });
    // The server's port rather than the option's: with --port 0 the system picks the number, and
    // this line tells which.
    log.plain(QStringLiteral("kovra-sim listening on 127.0.0.1:%1").arg(server.port()));
    const int status = app.exec();
    log.event(QStringLiteral("stopped"));
    return status;
}
