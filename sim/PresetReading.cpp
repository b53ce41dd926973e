#include "sim/PresetReading.h"

#include <QStringList>

#include <cmath>

namespace PresetReading {

namespace {

std::optional<double> withinRange(double seconds)
{
    // The comparison also turns away NaN.
    if (seconds >= shortestSeconds && seconds <= longestSeconds)
        return seconds;
    return std::nullopt;
}

} // namespace

std::optional<double> timerSeconds(const QString &microseconds)
{
    bool ok = false;
    const double value = microseconds.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // The text "200000" gives 0.2 seconds.
    return withinRange(value / 1e6);
}

std::optional<double> countSeconds(const QString &mantissaExponent)
{
    const QStringList parts = mantissaExponent.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool mantissaOk = false;
    bool exponentOk = false;
    const int mantissa = parts.at(0).trimmed().toInt(&mantissaOk);
    const int exponent = parts.at(1).trimmed().toInt(&exponentOk);
    if (!mantissaOk || !exponentOk || mantissa < 1)
        return std::nullopt;
    // "2,3" gives 2 × 10^2 = 200 seconds, and "2,7" would be 2000000, which the range check
    // refuses. The mantissa may have several digits: "15,1" gives 15 seconds.
    return withinRange(mantissa * std::pow(10.0, exponent - 1));
}

} // namespace PresetReading
