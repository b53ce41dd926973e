/*
 * Appends JSON tokens to the caller's byte array in call order, building no tree in between. The
 * needsComma flag is the writer's only state between calls: separate() reads it before a key, a
 * value or an opening bracket. Opening brackets and keys then clear it, while finished values and
 * closing brackets set it. Callers must pair each begin with its end and follow each key with one
 * value.
 */
#include "web/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace {

char hexDigit(unsigned digit)
{
    return char(digit < 10 ? '0' + digit : 'a' + digit - 10);
}

void appendEscape(QByteArray &out, char16_t unit)
{
    out += '\\';
    out += 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigit((unit >> shift) & 0xf);
}

// The lead byte holds the top bits and the last line adds the low six: 0x20ac becomes e2 82 ac.
// Code points below 0x80 must not come here, as they would get two bytes.
void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
    }
    out += char(0x80 | (code & 0x3f));
}

// The ASCII escapes that Qt's writer uses, and \u00XX for the other control characters.
void appendAscii(QByteArray &out, char c)
{
    switch (c) {
    case '"':
    case '\\':
        out += '\\';
        out += c;
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (uchar(c) < 0x20)
        appendEscape(out, char16_t(c));
    else
        out += c;
}

// The range in which the shortest fixed notation is what Qt's writer prints; outside it
// (never for a counter's values) Qt's writer itself writes the number.
constexpr double smallestFixed = 1e-4;
constexpr double largestFixed = 1e16;

} // namespace

void JsonWriter::beginObject()
{
    separate();
    out += '{';
    needsComma = false;
}

void JsonWriter::endObject()
{
    out += '}';
    // The closed object is itself a finished value in its parent, so one flag serves any depth.
    needsComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    out += '[';
    needsComma = false;
}

void JsonWriter::endArray()
{
    out += ']';
    needsComma = true;
}

void JsonWriter::key(const char *name)
{
    separate();
    out += '"';
    out += name;
    out += "\":";
    // The value after the colon calls separate() too and must not get a comma.
    needsComma = false;
}

void JsonWriter::value(const QString &text)
{
    separate();
    out += '"';
    const QChar *at = text.constData();
    const QChar *const end = at + text.size();
    for (; at != end; ++at) {
        const char16_t unit = at->unicode();
        if (unit < 0x80) {
            appendAscii(out, char(unit));
        } else if (!at->isSurrogate()) {
            appendUtf8(out, unit);
        } else if (at->isHighSurrogate() && at + 1 != end && (at + 1)->isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(*at, *(at + 1)));
            // The low half is already written; with the loop's own step this passes the whole
            // pair.
            ++at;
        } else {
            // A lone surrogate has no valid UTF-8 form, so it stays an escape.
            appendEscape(out, unit);
        }
    }
    out += '"';
    needsComma = true;
}

void JsonWriter::asciiValue(const char *text, int size)
{
    separate();
    out += '"';
    out.append(text, size);
    out += '"';
    needsComma = true;
}

void JsonWriter::value(bool flag)
{
    separate();
    out += flag ? "true" : "false";
    needsComma = true;
}

void JsonWriter::value(int number)
{
    separate();
    // The longest int, -2147483648, takes 11 characters; to_chars adds no terminator, so the
    // length comes from written.ptr.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, int(written.ptr - digits));
    needsComma = true;
}

void JsonWriter::value(double number)
{
    separate();
    const double magnitude = std::fabs(number);
    if (!std::isfinite(number)) {
        out += "null";
    } else if (magnitude == 0.0) {
        out += '0'; // a whole number, so -0 too
    } else if (magnitude >= smallestFixed && magnitude < largestFixed) {
        char digits[48];
        const auto written
            = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed);
        out.append(digits, int(written.ptr - digits));
    } else {
        const QByteArray text = QJsonDocument(QJsonArray { number }).toJson(QJsonDocument::Compact);
        out.append(text.constData() + 1, text.size() - 2); // without the array's brackets
    }
    needsComma = true;
}

void JsonWriter::null()
{
    separate();
    out += "null";
    needsComma = true;
}

void JsonWriter::separate()
{
    // In {"a":1,"b":2} the value 1 sets the flag, so only the key b gets a comma.
    if (needsComma)
        out += ',';
}
