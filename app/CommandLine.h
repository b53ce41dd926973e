#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The program's options. They are parsed before any application object exists, so that
// --help, --version and --check need no display.
class CommandLine
{
public:
    CommandLine();

    // False for an unknown option or a missing value; errorText() then says which.
    bool parse(const QStringList &arguments);
    QString errorText() const { return parser.errorText(); }

    bool helpRequested() const { return parser.isSet(QStringLiteral("help")); }
    bool versionRequested() const { return parser.isSet(QStringLiteral("version")); }
    bool checkRequested() const { return parser.isSet(checkOption); }

    QString configFile() const { return parser.value(configOption); }
    // The file was named on the command line, rather than taken by default.
    bool configGiven() const { return parser.isSet(configOption); }

    // Each prints to standard output and ends the process with status 0; they need the
    // application object for the program's name.
    [[noreturn]] void showHelp() { parser.showHelp(0); }
    [[noreturn]] void showVersion() { parser.showVersion(); }

private:
    QCommandLineParser parser;
    const QCommandLineOption configOption;
    const QCommandLineOption checkOption;
};
