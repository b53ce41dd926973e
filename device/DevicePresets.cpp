#include "device/DevicePresets.h"

#include <algorithm>
#include <cmath>

namespace DevicePresets {

QString timerPresetText(int monitorCycleMs)
{
    return QString::number(monitorCycleMs * 1000.0, 'g', 6);
}

QString countPresetText(int monitorCycleMs)
{
    // The 974 counts whole seconds: a shorter cycle (whose logarithm of 0 has no value)
    // counts as one second.
    const int seconds = std::max(monitorCycleMs / 1000, 1);
    const int exponent = static_cast<int>(std::log10(10.0 * seconds));
    const double unit = std::pow(10.0, exponent - 1);
    const int mantissa = static_cast<int>(std::ceil(seconds / unit));
    return QStringLiteral("%1,%2").arg(mantissa).arg(exponent);
}

} // namespace DevicePresets
