#pragma once

#include "config/ConfigFinding.h"

class QSettings;

// The key file that "Key File" names, opened as the client opens it: one that cannot be
// opened, and keys that cannot go on the wire as they stand. No key ever shows in a finding.
ConfigFindings checkKeyFile(const QSettings &settings);
