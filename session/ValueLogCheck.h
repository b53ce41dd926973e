#pragma once

#include "config/ConfigFinding.h"

class QSettings;

// The file that "Value Log" names, when it is there but no regular file (a named pipe, a
// device, a folder): the histories are never filled from it, and a pipe is written only
// while a program reads it.
ConfigFindings checkValueLog(const QSettings &settings);
