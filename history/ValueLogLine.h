#pragma once

#include <QtGlobal>

#include <array>
#include <string>
#include <string_view>

// One line of the value log, read straight from the file's bytes: the log's seven columns
// time, module, channel address, raw value, display value, level and level name, as RFC 4180
// writes them (a field in double quotes may hold commas, doubled quotes and line breaks).
class ValueLogLine
{
public:
    enum Column { Time, Module, ChannelAddress, Raw, Display, Level, LevelName, ColumnCount };

    // Reads the record that starts at `from` and returns where the next one starts; false in
    // `complete` when it is not a record of seven fields (the next record is then searched
    // from the next line).
    const char *read(const char *from, const char *end, bool *complete);

    // Each field without its quotes; valid until the next read.
    std::string_view field(Column column) const { return fields[column]; }

    bool isHeader() const { return fields[Time] == "time"; }

private:
    const char *readQuoted(const char *from, const char *end, int column, bool *closed);

    std::array<std::string_view, ColumnCount> fields;
    std::array<std::string, ColumnCount> unquoted; // the fields that stood in quotes
};

namespace ValueLogText {

// "2026-12-18T18:51:53.102+01:00" (or ending in Z), as the log writes its times, in
// milliseconds since the epoch; false for anything else.
bool toEpochMs(std::string_view text, qint64 *ms);

// The text as a number, as std::from_chars reads it (also "inf" and "nan"); false when it is
// not one, or has anything after it.
bool toDouble(std::string_view text, double *value);
bool toInt(std::string_view text, int *value);

// The raw value as the monitor read it from the line: blanks around it and a plus sign
// allowed, and 0 when it is no number.
double rawValue(std::string_view text);

} // namespace ValueLogText
