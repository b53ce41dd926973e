#pragma once

#include <QString>

#include <optional>

// The counting time presets as the two device types take them. Both give seconds, or nothing
// for a text that is not a preset or lies outside what the timer can count.
namespace PresetReading {

constexpr double shortestSeconds = 0.001;
constexpr double longestSeconds = 1e6;

// CT08 "SetTimerPreset": microseconds as a decimal number, such as "200000" or "1e+06".
std::optional<double> timerSeconds(const QString &microseconds);

// 974 "SetCountPreset": "M,E", a count time of M × 10^(E−1) seconds.
std::optional<double> countSeconds(const QString &mantissaExponent);

} // namespace PresetReading
