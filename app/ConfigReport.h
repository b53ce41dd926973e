#pragma once

#include <QString>

// What the program tells about its configuration file before it starts.
namespace ConfigReport {

// False, with the reason, when the file cannot be read.
bool readable(const QString &file, QString *reason);

// At a normal start: a default file that is not there, and every finding of the check, each
// as a warning of its own; the program runs on.
void warnAtStart(const QString &file, bool named);

// pelun --check: every finding on standard output, one per line, the key file's included.
// Returns the exit status: 0 without findings, 2 with any.
int check(const QString &file, bool named);

} // namespace ConfigReport
