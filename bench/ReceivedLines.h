#pragma once

#include <QByteArray>
#include <QVector>

// What the monitor receives from the server while its measuring cycles run: per counting
// period of a driver, its busy and idle reports, the answer to the parent's IsBusy, and one
// value answer per channel, addressed to the panels of node "Pelun". Some lines end in a
// carriage return and some have a tab where a blank belongs, as sloppy peers write them.
namespace ReceivedLines {

constexpr int drivers = 10;
constexpr int channels = 10;

QByteArray driverName(int driver);
QByteArray channelAddress(int driver, int channel);

// `periods` counting periods of every driver, newline-terminated lines; by default of the ten
// drivers with ten channels each, else of `driverCount` drivers with `channelCount` channels.
QVector<QByteArray> mix(int periods, int driverCount = drivers, int channelCount = channels);

} // namespace ReceivedLines
