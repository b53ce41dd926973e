#include "CommandLine.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Qt's own options of a GUI application, which the application object takes from the
// command line when the window starts. Accepted here, unlisted, so that they keep working
// although the options are parsed before that object exists.
void acceptQtOptions(QCommandLineParser &parser)
{
    const QStringList withValue {
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
        QStringLiteral("display"),         QStringLiteral("geometry"),
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger")
    };
    const QStringList withoutValue { QStringLiteral("reverse"), QStringLiteral("widgetcount") };
    for (const QString &name : withValue) {
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString &name : withoutValue) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

CommandLine::CommandLine()
    : configOption({ QStringLiteral("c"), QStringLiteral("config") },
                   QStringLiteral("Select config file of ini format."), QStringLiteral("file name"),
                   QStringLiteral("Pelun.ini"))
    , checkOption(QStringLiteral("check"),
                  QStringLiteral("Check the configuration file and report what will not work as "
                                 "written, one finding per line; connect to nothing and open no "
                                 "window. Exit status 0 without findings, 2 with any."))
{
    parser.setApplicationDescription(
        QStringLiteral("Monitor of counter channels on a Kovra message server."));
    // Qt's options have one dash and a whole word ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(configOption);
    parser.addOption(checkOption);
    parser.addHelpOption();
    parser.addVersionOption();
    acceptQtOptions(parser);
}

bool CommandLine::parse(const QStringList &arguments)
{
    return parser.parse(arguments);
}

bool CommandLine::helpOrVersionRequested() const
{
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

void CommandLine::showHelpOrVersion(const QCoreApplication &app)
{
    parser.process(app);
    std::exit(0); // not reached: process() has printed and ended the program
}
