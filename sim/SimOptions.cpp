/*
 * Turns the argument list into a SimOptions value or an error text. The options are declared
 * first, the help text is rendered next, and then the values are checked one after another, the
 * first failure ending the work. Nothing is printed and the process is not ended here. The caller
 * must look at the error before it uses the options, which may be half filled.
 */
#include "sim/SimOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

SimOptionsResult parseSimOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated Kovra message server with counter driver nodes, "
                       "listening on 127.0.0.1 only."));
    // An ordinary option, so that a request for help comes back as a flag and the caller picks the
    // stream and the exit status.
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Show this text."));
    const QCommandLineOption port(
        { QStringLiteral("p"), QStringLiteral("port") },
        QStringLiteral("Port to listen on; 0 picks a free one (default 6057)."),
        QStringLiteral("port"));
    const QCommandLineOption keys({ QStringLiteral("k"), QStringLiteral("keys") },
                                  QStringLiteral("Key file, full name (required)."),
                                  QStringLiteral("file"));
    const QCommandLineOption config({ QStringLiteral("c"), QStringLiteral("config") },
                                    QStringLiteral("Driver configuration (INI)."),
                                    QStringLiteral("file"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the random walks, for runs that repeat themselves."),
        QStringLiteral("number"));
    const QCommandLineOption fault(QStringLiteral("fault"), faultHelp(), QStringLiteral("fault"));
    const QCommandLineOption noPace(
        QStringLiteral("no-pace"),
        QStringLiteral("End every count at once instead of after its preset time and send "
                       "every line at once, so that the cycles run as fast as the clients ask "
                       "(load measurements); the counts still cover the preset."));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("End every count after its preset time divided by this (default 1), so "
                       "that the cycles run that many times faster; the counts still cover "
                       "the preset."),
        QStringLiteral("factor"));
    parser.addOptions({ help, port, keys, config, seed, fault, noPace, speed });

    SimOptionsResult result;
    // Rendered before parsing, so that every way out, errors included, carries it.
    result.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    SimOptions &options = result.options;
    // Help is answered before the checks below, so --help works without the required --keys; an
    // unknown option beside it has already failed in parse().
    options.help = parser.isSet(help);
    if (options.help)
        return result;
    if (!parser.positionalArguments().isEmpty()) {
        result.error
            = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return result;
    }
    if (parser.isSet(port)) {
        bool ok = false;
        // Held in a uint until it is checked: 65536 cast straight to quint16 would become 0, which
        // asks for a free port.
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535) {
            result.error = QStringLiteral("Port '%1' is not a number from 0 to 65535.")
                               .arg(parser.value(port));
            return result;
        }
        options.port = quint16(value);
    }
    if (!parser.isSet(keys)) {
        result.error = QStringLiteral("No key file given (--keys).");
        return result;
    }
    options.keyFile = parser.value(keys);
    options.driverFile = parser.value(config);
    if (parser.isSet(seed)) {
        bool ok = false;
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            result.error = QStringLiteral("Seed '%1' is not a number.").arg(parser.value(seed));
            return result;
        }
    }
    options.paced = !parser.isSet(noPace);
    if (parser.isSet(speed)) {
        bool ok = false;
        options.speed = parser.value(speed).toDouble(&ok);
        if (!ok || !(options.speed >= 1.0 && options.speed <= 1000.0)) {
            result.error = QStringLiteral("Speed '%1' is not a number from 1 to 1000.")
                               .arg(parser.value(speed));
            return result;
        }
    }
    // values() hands over each --fault given, whereas value() above takes the last of a repeated
    // option. The error is still empty here, so a text in it afterwards comes from the fault plan.
    options.faults = parseFaultPlan(parser.values(fault), &result.error);
    return result;
}
