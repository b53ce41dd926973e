#include "app/Body.h"
#include "app/CommandLine.h"
#include "app/StartFailure.h"
#include "app/WindowMemory.h"
#include "config/PrintableText.h"
#include "process/StopSignals.h"
#include "report/ShiftReport.h"
#include "session/ConfigReport.h"
#include "session/Session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

#include <memory>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void tell(const QString &lines)
{
    QTextStream(stderr) << lines << '\n';
}

// pelun --shift-report FROM TO: a tool without a window, on the offscreen platform (unless
// one is named), which needs no display; its application is a QGuiApplication for the fonts.
int writeShiftReport(const CommandLine &commandLine, int &argc, char *argv[])
{
    const QStringList period = commandLine.positionalArguments();
    const QDateTime from = ShiftReport::timeOf(period.value(0));
    const QDateTime to = ShiftReport::timeOf(period.value(1));
    if (period.size() != 2 || !from.isValid() || !to.isValid() || to <= from) {
        tell(QStringLiteral("pelun: --shift-report needs FROM and TO, local times as %1, TO after "
                            "FROM\nTry 'pelun --help' for more information.")
                 .arg(ShiftReport::timeFormat()));
        return 2;
    }
    const StartFailure fail(argc, argv, true);
    const QString configFile = commandLine.configFile();
    QString reason;
    if (commandLine.configGiven() && !ConfigReport::readable(configFile, &reason))
        return fail(QStringLiteral("pelun: cannot read configuration file '%1': %2")
                        .arg(printable(configFile), reason));
    if (!ConfigReport::parses(configFile, &reason))
        return fail(QStringLiteral("pelun: ") + reason);
    const QString journal = ShiftReport::journalPath(QSettings(configFile, QSettings::IniFormat));
    if (journal.isEmpty())
        return fail(QStringLiteral("pelun: configuration file '%1' names no \"Journal File\"")
                        .arg(printable(configFile)));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    const QString output = commandLine.outputFile().isEmpty() ? ShiftReport::defaultOutput()
                                                              : commandLine.outputFile();
    const QString failure = ShiftReport::write(journal, from, to, output);
    if (!failure.isEmpty())
        return fail(QStringLiteral("pelun: ") + failure);
    QTextStream(stdout) << QStringLiteral("pelun: shift report written to %1").arg(output) << '\n';
    return 0;
}

} // namespace

// Exit status: 0 after the window closed (or, headless, after SIGTERM or SIGINT) or after
// help, version, a clean check or a written shift report; 1 for a configuration or key file that
// cannot be read, or a configuration that does not parse, and for a shift report whose journal
// cannot be read or whose file cannot be written; 2 for a bad command line or a check with
// findings.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("pelun"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELUN_VERSION));

    CommandLine commandLine;
    if (!commandLine.parse(argumentsOf(argc, argv))) {
        tell(QStringLiteral("pelun: %1\nTry 'pelun --help' for more information.")
                 .arg(commandLine.errorText()));
        return 2;
    }
    if (commandLine.helpOrVersionRequested()) {
        QCoreApplication app(argc, argv);
        commandLine.showHelpOrVersion(app);
    }
    if (commandLine.shiftReportRequested())
        return writeShiftReport(commandLine, argc, argv);

    const bool headless = commandLine.headlessRequested();
    const StartFailure fail(argc, argv, headless);
    const QString configFile = commandLine.configFile();
    QString reason;
    if (commandLine.configGiven() && !ConfigReport::readable(configFile, &reason))
        return fail(QStringLiteral("pelun: cannot read configuration file '%1': %2")
                        .arg(printable(configFile), reason));
    if (!commandLine.checkRequested() && !ConfigReport::parses(configFile, &reason))
        return fail(QStringLiteral("pelun: ") + reason);
    if (commandLine.checkRequested()) {
        QCoreApplication app(argc, argv);
        return ConfigReport::check(configFile, commandLine.configGiven());
    }

    // Without a window nothing is drawn and no widget is made: the session runs on an
    // application without a display platform.
    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    if (commandLine.resetWindowRequested())
        WindowMemory::forget();
    Session session(configFile);
    session.setHeadless(headless);
    // The reason is told on standard error itself, not through the debug messages that
    // logging rules can mute.
    if (!session.setUp(&reason))
        return fail(reason);
    std::unique_ptr<Body> window;
    if (!headless)
        window = std::make_unique<Body>(session);
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, app.get(), &QCoreApplication::quit);
    session.connectToServer();
    if (window)
        window->show();
    return QCoreApplication::exec();
}
