#include "CommandLine.h"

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
    parser.addOption(configOption);
    parser.addOption(checkOption);
    parser.addHelpOption();
    parser.addVersionOption();
}

bool CommandLine::parse(const QStringList &arguments)
{
    return parser.parse(arguments);
}
