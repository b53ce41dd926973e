#pragma once

#include "ConfigFinding.h"

#include <QString>
#include <QStringList>

// Everything the check finds in a configuration file: the lines that pelun --check prints, and
// those of them that name a section and a key, for the window to mark the panels they concern.
struct ConfigProblems
{
    QStringList lines;
    ConfigFindings findings;
};

// What the program tells about its configuration file before it starts.
namespace ConfigReport {

// False, with the reason, when the file cannot be read.
bool readable(const QString &file, QString *reason);

// False, with "FILE:LINE: problem" for the first place where it does not parse as an INI
// file, when the file is there but does not parse: the program must not start on what it
// would read of it.
bool parses(const QString &file, QString *reason);

// What the check finds: a default file that is not there (unless the file was `named`), where
// the file does not parse, every finding of its keys and of the key file it names.
ConfigProblems problemsOf(const QString &file, bool named);

// At a normal start: each problem as a warning of its own; the program runs on.
void warn(const ConfigProblems &problems);

// pelun --check: every finding on standard output, one per line, the places where the file
// does not parse first and the key file's included.
// Returns the exit status: 0 without findings, 2 with any.
int check(const QString &file, bool named);

} // namespace ConfigReport
