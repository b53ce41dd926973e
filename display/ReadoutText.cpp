#include "display/Readout.h"
#include "display/aICDisp.h"

#include "channel/ReadoutDigits.h"

namespace {

// A value at or beyond these shows the largest digits with the over-range (or, negative,
// the under-range) mark.
constexpr double overRangeFrom = 100.0;
constexpr double underRangeFrom = -10.0;

} // namespace

QString aICDisp::digitText(double v, int n)
{
    return ReadoutDigits::digit(v, n);
}

QString aICDisp::mainDigits(double v)
{
    return ReadoutDigits::main(v);
}

QString aICDisp::extraDigits(double v)
{
    return ReadoutDigits::extra(v);
}

ReadoutRange readoutRange(double v)
{
    if (v >= overRangeFrom)
        return ReadoutRange::Over;
    if (v <= underRangeFrom)
        return ReadoutRange::Under;
    return ReadoutRange::Within;
}
