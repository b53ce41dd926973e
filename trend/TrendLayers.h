#pragma once

// The order in which a trend's items are drawn, lowest first.
namespace TrendLayers {

constexpr double bands = 0.0; // to bands + 1, the first level highest
constexpr double grid = 2.0;
constexpr double gaps = 3.0;
constexpr double alarmMarks = 3.5;
constexpr double trace = 4.0;

} // namespace TrendLayers
