#pragma once

#include "config/ConfigFinding.h"

#include <QString>
#include <QStringList>

// Everything the check finds in a configuration file: what is wrong with the file as a whole,
// and the findings that name a section and a key, which the window marks on the panels they
// concern.
struct ConfigProblems
{
    QString file;
    QStringList notes;
    ConfigFindings findings;

    // As pelun --check prints them: the notes, then one line per finding.
    QStringList lines() const;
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

// At a normal start: each problem as a warning of its own, but for those of `exceptKey`, which
// something else tells; the program runs on.
void warn(const ConfigProblems &problems, const QString &exceptKey = QString());

// pelun --check: every finding on standard output, one per line, the places where the file
// does not parse first and the key file's included.
// Returns the exit status: 0 without findings, 2 with any.
int check(const QString &file, bool named);

} // namespace ConfigReport
