#include "history/ValueLogLine.h"

#include <charconv>
#include <cstring>

// Expects `from` at the opening quote and returns the place just after the closing one. Without a
// closing quote it returns `end` and leaves the field unset.
const char *ValueLogLine::readQuoted(const char *from, const char *end, int column, bool *closed)
{
    std::string &text = unquoted[column];
    text.clear();
    const char *p = from + 1;
    while (p < end) {
        const char *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
        if (!quote)
            break;
        text.append(p, std::size_t(quote - p));
        // A doubled quote stands for one quote in the text: "a""b" reads as a"b. A single one
        // closes the field.
        if (quote + 1 < end && quote[1] == '"') {
            text.push_back('"');
            p = quote + 2;
            continue;
        }
        fields[column] = text;
        *closed = true;
        return quote + 1;
    }
    *closed = false;
    return end;
}

const char *ValueLogLine::read(const char *from, const char *end, bool *complete)
{
    const char *p = from;
    int column = 0;
    bool well = true;
    for (;;) {
        const char *fieldEnd = p;
        if (p < end && *p == '"') {
            bool closed = false;
            // Surplus columns are still parsed, to find the record's end, but must not index past
            // the arrays; the column count then makes the record incomplete.
            p = readQuoted(p, end, std::min(column, ColumnCount - 1), &closed);
            well = well && closed;
        } else {
            while (fieldEnd < end && *fieldEnd != ',' && *fieldEnd != '\r' && *fieldEnd != '\n')
                ++fieldEnd;
            if (column < ColumnCount)
                fields[column] = std::string_view(p, std::size_t(fieldEnd - p));
            p = fieldEnd;
        }
        ++column;
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        break;
    }
    // What stands between the last field and the line's end makes the record damaged.
    if (p < end && *p == '\r')
        ++p;
    // A record may also end at `end`, with no line break.
    if (p < end && *p == '\n') {
        ++p;
    } else if (p < end) {
        well = false;
        const char *line = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        p = line ? line + 1 : end;
    }
    *complete = well && column == ColumnCount;
    if (!well) {
        // Start again after the first line break, so that a stray quote costs one line only.
        const char *line
            = static_cast<const char *>(std::memchr(from, '\n', std::size_t(end - from)));
        return line ? line + 1 : end;
    }
    return p;
}

namespace ValueLogText {

namespace {

// Takes exactly `count` ASCII digits, no sign or space, and leaves `value` alone on failure.
bool digits(std::string_view text, std::size_t at, std::size_t count, int *value)
{
    if (at + count > text.size())
        return false;
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    *value = number;
    return true;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so that a leap day comes last and shifts no later month.
    year -= month <= 2 ? 1 : 0;
    // Division rounds towards zero, so a negative year is moved down first: January 0000 becomes
    // year -1, which belongs to era -1.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // March counts as month 0; the fraction yields the month lengths, 0 days before March, 31
    // before April, 61 before May.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 takes the count from 0000-03-01 to 1970-01-01. That
    // day itself gives 4 * 146097 + 135080 - 719468 = 0.
    return qint64(era) * 146097 + dayOfEra - 719468;
}

bool separator(std::string_view text, std::size_t at, char c)
{
    return at < text.size() && text[at] == c;
}

} // namespace

bool toEpochMs(std::string_view text, qint64 *ms)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, &year) || !separator(text, 4, '-') || !digits(text, 5, 2, &month)
        || !separator(text, 7, '-') || !digits(text, 8, 2, &day) || !separator(text, 10, 'T')
        || !digits(text, 11, 2, &hour) || !separator(text, 13, ':') || !digits(text, 14, 2, &minute)
        || !separator(text, 16, ':') || !digits(text, 17, 2, &second))
        return false;
    // Second 60 admits a leap second, which the sum below counts as second 0 of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::size_t at = 19;
    int millis = 0;
    if (separator(text, at, '.')) {
        int scale = 100;
        ++at;
        const std::size_t first = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            // The scale runs 100, 10, 1, then 0, so ".5" is 500 ms and digits after the third are
            // accepted but dropped.
            millis += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == first)
            return false;
    }
    int offsetMinutes = 0;
    if (separator(text, at, 'Z') && at + 1 == text.size()) {
        // The length test comes first, so text[at] is read only when six characters, such as
        // +02:00, remain.
        offsetMinutes = 0;
    } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-')) {
        int offsetHours = 0, offsetRest = 0;
        if (!digits(text, at + 1, 2, &offsetHours) || !separator(text, at + 3, ':')
            || !digits(text, at + 4, 2, &offsetRest) || offsetHours > 23 || offsetRest > 59)
            return false;
        offsetMinutes = (offsetHours * 60 + offsetRest) * (text[at] == '-' ? -1 : 1);
    } else {
        return false;
    }
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00.
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60
        + second - offsetMinutes * 60;
    *ms = seconds * 1000 + millis;
    return true;
}

// Succeeds only if the number fills the whole text. `value` may have changed even on failure, as
// "12x" stores 12 before the rest is noticed.
bool toDouble(std::string_view text, double *value)
{
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end && !text.empty();
}

bool toInt(std::string_view text, int *value)
{
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end && !text.empty();
}

double rawValue(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    return toDouble(text, &value) ? value : 0.0;
}

} // namespace ValueLogText
