#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// A place where a configuration file does not parse as an INI file.
struct IniSyntaxError
{
    int line; // from 1
    QString problem;
};

// Every line of `text` that QSettings cannot read (and for which it reports FormatError while
// it reads on): a section header without its "]", and a line that is neither "key=value", a
// section header nor a ";" comment. Lines are taken as QSettings takes them: a value in
// double quotes or ending in a backslash goes on over line breaks, and a ";" outside quotes
// ends the line.
QVector<IniSyntaxError> iniSyntaxErrors(const QByteArray &text);
