#pragma once

#include <QString>

// What the program tells about its configuration file before it starts.
namespace ConfigReport {

// False, with the reason, when the file cannot be read.
bool readable(const QString &file, QString *reason);

// False, with "FILE:LINE: problem" for the first place where it does not parse as an INI
// file, when the file is there but does not parse: the program must not start on what it
// would read of it.
bool parses(const QString &file, QString *reason);

// At a normal start: a default file that is not there, and every finding of the check, each
// as a warning of its own; the program runs on.
void warnAtStart(const QString &file, bool named);

// pelun --check: every finding on standard output, one per line, the places where the file
// does not parse first and the key file's included.
// Returns the exit status: 0 without findings, 2 with any.
int check(const QString &file, bool named);

} // namespace ConfigReport
