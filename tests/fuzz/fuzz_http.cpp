#include "FuzzCheck.h"
#include "metrics/HttpReply.h"
#include "metrics/HttpRequest.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

namespace {

using Status = HttpRequest::Status;

bool sameRequest(const HttpRequest &a, const HttpRequest &b)
{
    return a.status == b.status && a.headLength == b.headLength && a.method == b.method
        && a.path == b.path && a.minorVersion == b.minorVersion && a.keepAlive == b.keepAlive
        && a.hasBody == b.hasBody;
}

HttpRequest parse(const QByteArray &bytes)
{
    return parseHttpRequest(bytes.constData(), bytes.size());
}

bool isVisibleAscii(const QByteArray &text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    }
    return true;
}

// Nothing but empty lines, which come before a request line and are passed over.
bool onlyEmptyLines(const QByteArray &bytes)
{
    const QByteArrayList pieces = bytes.split('\n');
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces.at(i);
        if (!(piece.isEmpty() || (piece == "\r" && i + 1 < pieces.size())))
            return false;
    }
    return true;
}

} // namespace

// Arbitrary bytes as the start of a connection's request stream. The head must be read the
// same however the bytes arrive: a complete head is complete from its blank line on and
// incomplete before; a verdict on a buffer stays when more bytes come; whatever is
// incomplete becomes complete or malformed once a blank line follows; and every answer is
// one the server can give.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const HttpRequest request = parse(bytes);

    switch (request.status) {
    case Status::Complete: {
        FUZZ_CHECK(request.headLength > 0 && request.headLength <= bytes.size());
        FUZZ_CHECK(bytes.at(int(request.headLength) - 1) == '\n');
        FUZZ_CHECK(!request.method.isEmpty() && isVisibleAscii(request.method));
        FUZZ_CHECK(isVisibleAscii(request.path));
        FUZZ_CHECK(request.minorVersion >= 0 && request.minorVersion <= 9);
        const QByteArray head = bytes.left(int(request.headLength));
        FUZZ_CHECK(sameRequest(parse(head), request));
        FUZZ_CHECK(parse(head.chopped(1)).status == Status::Incomplete);
        FUZZ_CHECK(parse(head.left(head.size() / 2)).status == Status::Incomplete);
        break;
    }
    case Status::Incomplete: {
        FUZZ_CHECK(request.headLength == 0);
        const Status ended = parse(bytes + "\r\n\r\n").status;
        FUZZ_CHECK(ended != Status::Incomplete || onlyEmptyLines(bytes));
        break;
    }
    case Status::Malformed:
    case Status::VersionNotSupported:
        FUZZ_CHECK(request.headLength == 0);
        FUZZ_CHECK(parse(bytes + "\r\n\r\nGET /metrics HTTP/1.1\r\nHost: h\r\n\r\n").status
                   == request.status);
        break;
    }

    const HttpReply reply = HttpReply::to(request);
    FUZZ_CHECK(reply.status == 200 || reply.status == 400 || reply.status == 404
               || reply.status == 405 || reply.status == 505);
    FUZZ_CHECK(reply.metrics == (reply.status == 200));
    FUZZ_CHECK(request.status == Status::Complete || reply.close);
    FUZZ_CHECK(!request.hasBody || reply.close);
    const QByteArray answerHead = reply.head("text/plain", 0);
    FUZZ_CHECK(answerHead.startsWith("HTTP/1.1 ") && answerHead.endsWith("\r\n\r\n"));
    return 0;
}
