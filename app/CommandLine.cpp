#include "app/CommandLine.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Qt's own options of a GUI application ("-platform offscreen"), which the application object
// takes from the command line when the window starts. The options are parsed before that
// object exists, so these are taken out first: read as the parser reads one dash, "-platform"
// would be the short options -p -l -a ..., and "-c FILE" keeps its compact form "-cFILE".
// They are those of Qt 5.15's QCoreApplication, QGuiApplication, QApplication and its X11
// platform plugin (xcb), and the X11 options of earlier versions that scripts may still pass.
const QStringList qtOptionsWithValue {
    // QGuiApplication
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("session"),
    QStringLiteral("geometry"), QStringLiteral("title"), QStringLiteral("icon"),
    // QCoreApplication: the QML debugger's settings
    QStringLiteral("qmljsdebugger"),
    // QApplication
    QStringLiteral("style"), QStringLiteral("stylesheet"),
    // xcb
    QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("visual"),
    // X11 of Qt 4
    QStringLiteral("ncols"), QStringLiteral("im"), QStringLiteral("inputstyle")
};
const QStringList qtOptionsWithoutValue {
    QStringLiteral("reverse"),     QStringLiteral("testability"), // QGuiApplication
    QStringLiteral("widgetcount"), QStringLiteral("qdevel"),
    QStringLiteral("qdebug"), // QApplication
    QStringLiteral("nograb"),      QStringLiteral("dograb"), // xcb
    QStringLiteral("sync"),        QStringLiteral("cmap") // X11 of Qt 4
};

// The option's name without its dashes and any "=value"; empty for what is not an option.
QString qtOptionName(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--"))
        return QString();
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(QLatin1Char('=')));
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const QString name = i == 0 ? QString() : qtOptionName(argument);
        if (qtOptionsWithoutValue.contains(name))
            continue;
        if (qtOptionsWithValue.contains(name)) {
            if (!argument.contains(QLatin1Char('=')))
                ++i; // its value
            continue;
        }
        kept.append(argument);
    }
    return kept;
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
    , headlessOption(QStringLiteral("headless"),
                     QStringLiteral("Run without a window and without a display: the panels' "
                                    "cycles, the level alerts, the value log, the alarm journal "
                                    "and the metrics go on as with the window. SIGTERM or SIGINT "
                                    "ends it."))
    , resetWindowOption(QStringLiteral("reset-window"),
                        QStringLiteral("Forget the window's size, place and docks that were kept "
                                       "from the last run, and open it at its fitted size."))
    , shiftReportOption(
          QStringLiteral("shift-report"),
          QStringLiteral("Followed by FROM and TO: write the shift report of the "
                         "\"Journal File\" from FROM up to TO, local times as "
                         "yyyy-MM-ddTHH:mm, as PDF (HTML for "
                         "an output file ending in .html); connect to nothing and open no "
                         "window. Exit status 1 when the journal cannot be read."))
    , outputOption({ QStringLiteral("o"), QStringLiteral("output") },
                   QStringLiteral("The shift report's file; by default \"shift report\" and the "
                                  "time now, in the working folder."),
                   QStringLiteral("file name"))
{
    parser.setApplicationDescription(
        QStringLiteral("Monitor of counter channels on a Kovra message server."));
    parser.addOption(configOption);
    parser.addOption(checkOption);
    parser.addOption(headlessOption);
    parser.addOption(resetWindowOption);
    parser.addOption(shiftReportOption);
    parser.addOption(outputOption);
    parser.addHelpOption();
    parser.addVersionOption();
}

bool CommandLine::parse(const QStringList &arguments)
{
    ownArguments = withoutQtOptions(arguments);
    return parser.parse(ownArguments);
}

bool CommandLine::helpOrVersionRequested() const
{
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

void CommandLine::showHelpOrVersion(const QCoreApplication &app)
{
    Q_UNUSED(app) // the help's program name is read from it
    // The arguments without Qt's own, which the parser would not know.
    parser.process(ownArguments);
    std::exit(0); // not reached: process() has printed and ended the program
}
