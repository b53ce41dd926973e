/*
 * Appends numbers, quoted label values and family heads to the end of a caller's buffer, leaving
 * what is already there as it is.
 */
#include "metrics/PromText.h"

#include <charconv>
#include <cmath>

namespace PromText {

namespace {

template<typename Number> void appendChars(QByteArray &out, Number value)
{
    // Enough for any double's shortest form (at most 24 characters) and any 64-bit integer.
    char digits[32];
    // to_chars() writes no terminating null, so the length comes from end.ptr; it also ignores the
    // locale, so the decimal sign is a point.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, int(end.ptr - digits));
}

} // namespace

void appendNumber(QByteArray &out, double value)
{
    // to_chars() would spell these values in lower case.
    if (std::isnan(value))
        out += "NaN";
    else if (std::isinf(value))
        out += value > 0 ? "+Inf" : "-Inf";
    else
        appendChars(out, value);
}

void appendNumber(QByteArray &out, quint64 value)
{
    appendChars(out, value);
}

void appendLabelValue(QByteArray &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    out += '"';
    // Runs without a character to escape go in whole.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    // Going byte by byte is enough, as no byte of a multi-byte UTF-8 character equals one of these
    // three.
    for (const char *c = run; c != end; ++c) {
        const char *escaped = *c == '\\' ? "\\\\"
            : *c == '"'                  ? "\\\""
            : *c == '\n'                 ? "\\n"
                                         : nullptr;
        if (!escaped)
            continue;
        // For a"b the run before the quote is a; then \" goes in, and the next run starts at b.
        out.append(run, int(c - run));
        out.append(escaped, 2);
        run = c + 1;
    }
    out.append(run, int(end - run));
    out += '"';
}

void appendFamilyHead(QByteArray &out, const char *name, Type type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += type == Type::Counter ? " counter\n" : " gauge\n";
}

} // namespace PromText
