#pragma once

#include <QString>

// The readout's texts of a display value, as the display draws them and as the web view shows
// them: the same characters wherever the value is read.
namespace ReadoutDigits {

// One decimal digit at the power of ten n, or a dash when the value has none.
QString digit(double v, int n);
// Tens (or a blank), units, point and tenths: " 6.2".
QString main(double v);
// Hundredths and thousandths: "70".
QString extra(double v);

} // namespace ReadoutDigits
