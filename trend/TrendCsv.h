#pragma once

#include "config/AlertLevel.h"

#include <QString>
#include <QStringList>

class ChannelHistory;
class QIODevice;

// A trend's time range as CSV (Csv: RFC 4180, UTF-8), one line for each row the history
// keeps and for each gap, in time order. The first five columns are those of the panel's
// trace export. A value's lowest and highest are itself and its count 1; a 10 s summary
// gives the time, raw value, display value and level of its last value, its lowest and
// highest display value and how many values it stands for. A gap's line has the time it
// began and its reason, and no value.
namespace TrendCsv {

QStringList header();

// False when the device did not take all of it.
bool write(QIODevice &out, const ChannelHistory &history, qint64 fromMs, qint64 toMs,
           const AlertLevelTable &levels);

// The shortest text that reads back as the same float.
QString floatText(float value);

} // namespace TrendCsv
