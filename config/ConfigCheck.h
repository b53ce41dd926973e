#pragma once

#include "config/ConfigFinding.h"

class QSettings;

// Everything in a configuration that will not do what its writer most likely meant: unknown
// keys and sections, values that do not convert, and settings that contradict one another.
// Reads the settings with the program's own readers and changes nothing.
ConfigFindings checkConfiguration(const QSettings &settings);
