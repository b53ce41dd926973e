#pragma once

class QSettings;

// How far back each channel's history reaches ("History" in [General], whole hours). The
// last hour is kept value by value, the rest as 10 s summaries, so the memory a channel
// takes grows with the hours; the bounds keep a slip such as 12000 from taking gigabytes.
namespace HistoryConfig {

constexpr int fewestHours = 1;
constexpr int mostHours = 168; // a week

// The hours the file asks for, brought into fewestHours..mostHours; a value that does not
// convert reads as 0 and so as fewestHours.
int readHours(const QSettings &settings);

// What the file says, before it is brought into range: what --check looks at.
int writtenHours(const QSettings &settings);

} // namespace HistoryConfig
