#pragma once

#include <QString>

// The counting time of one measuring cycle, as each counter type takes it.
namespace DevicePresets {

// CT08 "SetTimerPreset": the cycle in microseconds, six significant digits ("1e+06").
QString timerPresetText(int monitorCycleMs);

// 974 "SetCountPreset": "M,E" for a count time of M x 10^(E-1) seconds, the cycle's whole
// seconds rounded up to one significant digit (99 s gives "10,2").
QString countPresetText(int monitorCycleMs);

} // namespace DevicePresets
