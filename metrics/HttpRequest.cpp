/*
 * Parses one HTTP/1.x request head from a byte buffer in a single pass that keeps no state between
 * calls. Lines cuts the buffer into lines, and Parser takes the request line first, then each
 * header field, and settles the checks that span several fields once the blank line is reached.
 * Running out of complete lines leaves the result Incomplete, so a caller appends more bytes and
 * parses again from the start. The views used while parsing point into the caller's buffer; what
 * is returned is copied.
 */
#include "metrics/HttpRequest.h"

#include <cstring>
#include <string_view>

namespace {

using View = std::string_view;

// token characters of RFC 9110: letters, digits and !#$%&'*+-.^_`|~
bool isTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of the string, so a zero byte has to be excluded
    // first.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(View text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Visible characters, space, tab and the bytes of other encodings; no control character.
bool isFieldValue(View text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly count as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

bool isVisibleAscii(View text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return !text.empty();
}

char lower(char c)
{
    // ASCII letters only, so the result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(View a, View b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool startsWithIgnoringCase(View text, View prefix)
{
    return text.size() >= prefix.size()
        && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

View trimmed(View text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The path of an origin-form ("/metrics?x") or absolute-form ("http://host/metrics") target;
// any other form is kept whole, which no path equals.
View pathOf(View target)
{
    if (startsWithIgnoringCase(target, "http://") || startsWithIgnoringCase(target, "https://")) {
        target.remove_prefix(target.find("//") + 2);
        const size_t slash = target.find_first_of("/?");
        target = slash == View::npos || target[slash] == '?' ? View("/") : target.substr(slash);
    }
    if (!target.empty() && target.front() == '/')
        return target.substr(0, target.find('?'));
    return target;
}

QByteArray bytes(View text)
{
    // Copies the bytes, so the request stays valid after the buffer changes.
    return QByteArray(text.data(), int(text.size()));
}

// Reads one line at a time from the buffer; a line without its LF is not there yet.
class Lines
{
public:
    explicit Lines(View buffer)
        : buffer(buffer)
    {
    }

    bool next(View &line)
    {
        // Without a line feed the position stays put, so consumed() counts complete lines only.
        const size_t end = buffer.find('\n', position);
        if (end == View::npos)
            return false;
        line = buffer.substr(position, end - position);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        position = end + 1;
        return true;
    }

    size_t consumed() const { return position; }

private:
    View buffer;
    size_t position = 0;
};

class Parser
{
public:
    explicit Parser(View buffer)
        : lines(buffer)
    {
    }

    HttpRequest run()
    {
        View line;
        // The empty lines skipped here still count towards headLength, so the caller removes them
        // along with the head.
        do {
            if (!lines.next(line))
                return request;
        } while (line.empty());
        if (!requestLine(line))
            return request;
        while (lines.next(line)) {
            if (line.empty())
                return finish();
            if (!field(line))
                return fail(HttpRequest::Status::Malformed);
        }
        // The status is still Incomplete here, though method and path may already be filled in.
        return request;
    }

private:
    HttpRequest fail(HttpRequest::Status status)
    {
        // Starts from a fresh request, so a failed result carries no method or path parsed
        // earlier.
        HttpRequest failed;
        failed.status = status;
        return failed;
    }

    bool requestLine(View line)
    {
        // "GET /metrics HTTP/1.1" splits at 3 and 12. A further space ends up in the version,
        // which then fails its check for exactly 8 characters.
        const size_t methodEnd = line.find(' ');
        const size_t targetEnd
            = methodEnd == View::npos ? View::npos : line.find(' ', methodEnd + 1);
        if (targetEnd == View::npos) {
            request = fail(HttpRequest::Status::Malformed);
            return false;
        }
        const View method = line.substr(0, methodEnd);
        const View target = line.substr(methodEnd + 1, targetEnd - methodEnd - 1);
        const View version = line.substr(targetEnd + 1);
        const bool versionForm = version.size() == 8 && version.substr(0, 5) == "HTTP/"
            && version[5] >= '0' && version[5] <= '9' && version[6] == '.' && version[7] >= '0'
            && version[7] <= '9';
        if (!isToken(method) || !isVisibleAscii(target) || !versionForm) {
            request = fail(HttpRequest::Status::Malformed);
            return false;
        }
        // Comes after the form check, so "HTTP/2.0" is an unsupported version while "HTTP/2" is
        // malformed.
        if (version[5] != '1') {
            request = fail(HttpRequest::Status::VersionNotSupported);
            return false;
        }
        request.method = bytes(method);
        request.path = bytes(pathOf(target));
        request.minorVersion = version[7] - '0';
        return true;
    }

    bool field(View line)
    {
        const size_t colon = line.find(':');
        if (colon == View::npos)
            return false;
        const View name = line.substr(0, colon);
        const View value = trimmed(line.substr(colon + 1));
        // A name with blanks (obsolete line folding among them) is refused, as RFC 9112 asks.
        if (!isToken(name) || !isFieldValue(value))
            return false;
        // Fields other than these four have passed the form checks and are otherwise ignored.
        if (equalsIgnoringCase(name, "host"))
            ++hosts;
        else if (equalsIgnoringCase(name, "connection"))
            connectionOptions(value);
        else if (equalsIgnoringCase(name, "content-length"))
            return contentLength(value);
        else if (equalsIgnoringCase(name, "transfer-encoding"))
            transferEncoding = true;
        return true;
    }

    void connectionOptions(View value)
    {
        // Flags are only ever set, so options add up over repeated Connection fields. "keep-alive,
        // close" sets both, and finish() lets close win.
        while (!value.empty()) {
            const size_t comma = value.find(',');
            const View option = trimmed(value.substr(0, comma));
            close = close || equalsIgnoringCase(option, "close");
            keepAlive = keepAlive || equalsIgnoringCase(option, "keep-alive");
            value = comma == View::npos ? View() : value.substr(comma + 1);
        }
    }

    // Digits only; a second Content-Length must give the same length.
    bool contentLength(View value)
    {
        if (value.empty() || value.find_first_not_of("0123456789") != View::npos)
            return false;
        // Leading zeros are dropped so that "007" and "7" count as the same length. The digits are
        // compared as text and never converted, so a very long number cannot overflow.
        const size_t first = value.find_first_not_of('0');
        const View length = first == View::npos ? View("0") : value.substr(first);
        if (hasLength && length != this->length)
            return false;
        hasLength = true;
        this->length = length;
        return true;
    }

    HttpRequest finish()
    {
        // HTTP/1.1 names its host exactly once; a length beside a transfer coding is how
        // requests are smuggled past one reader to another.
        if ((request.minorVersion >= 1 && hosts != 1) || hosts > 1
            || (hasLength && transferEncoding))
            return fail(HttpRequest::Status::Malformed);
        request.status = HttpRequest::Status::Complete;
        request.headLength = qsizetype(lines.consumed());
        // Minor version 1 or higher persists unless close was named; 1.0 also needs keep-alive.
        request.keepAlive = !close && (request.minorVersion >= 1 || keepAlive);
        // Comparing with "0" suffices because contentLength() has reduced a value like "000" to
        // it.
        request.hasBody = transferEncoding || (hasLength && length != "0");
        return request;
    }

    Lines lines;
    HttpRequest request;
    int hosts = 0;
    bool close = false;
    bool keepAlive = false;
    bool transferEncoding = false;
    bool hasLength = false;
    // Points into the caller's buffer or at a literal, so it is valid only while run() has that
    // buffer.
    View length;
};

} // namespace

// The size bounds the parse, so the data needs no terminating zero. Bytes after the head are left
// alone; on Complete the caller drops headLength bytes before parsing the next request.
HttpRequest parseHttpRequest(const char *data, qsizetype size)
{
    return Parser(View(data, size_t(size))).run();
}
