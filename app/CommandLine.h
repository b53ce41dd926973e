#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class QCoreApplication;

// The program's options. They are parsed before any application object exists, so that
// --help, --version and --check need no display.
class CommandLine
{
public:
    CommandLine();

    // False for an unknown option or a missing value; errorText() then says which.
    bool parse(const QStringList &arguments);
    QString errorText() const { return parser.errorText(); }

    bool helpOrVersionRequested() const;
    bool checkRequested() const { return parser.isSet(checkOption); }
    bool headlessRequested() const { return parser.isSet(headlessOption); }
    bool resetWindowRequested() const { return parser.isSet(resetWindowOption); }
    bool shiftReportRequested() const { return parser.isSet(shiftReportOption); }
    // The words after the options: FROM and TO of --shift-report.
    QStringList positionalArguments() const { return parser.positionalArguments(); }
    // The report's file, or an empty text when none was named.
    QString outputFile() const { return parser.value(outputOption); }

    QString configFile() const { return parser.value(configOption); }
    // The file was named on the command line, rather than taken by default.
    bool configGiven() const { return parser.isSet(configOption); }

    // Prints the help or the version that was asked for, the parser's own way, and ends the
    // process with status 0; it needs the application object for the program's name.
    [[noreturn]] void showHelpOrVersion(const QCoreApplication &app);

private:
    QCommandLineParser parser;
    QStringList ownArguments;
    const QCommandLineOption configOption;
    const QCommandLineOption checkOption;
    const QCommandLineOption headlessOption;
    const QCommandLineOption resetWindowOption;
    const QCommandLineOption shiftReportOption;
    const QCommandLineOption outputOption;
};
