/*
 * Feeds byte strings to the request head parser and checks the fields it returns, then turns
 * parsed requests into replies and checks the status, the flags and the written head. The parser
 * gets a buffer that may hold less or more than one request, and its status tells the caller
 * whether to wait, go on or refuse. The tests with rows share one small helper and compare each
 * result with the columns of the current row. One test instead lengthens a buffer byte by byte, to
 * pin the exact size at which the status changes.
 */
#include "metrics/HttpReply.h"
#include "metrics/HttpRequest.h"

#include <QtTest>

using Status = HttpRequest::Status;
// The status is used as a test column, so QVariant must know the type. The macro has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(HttpRequest::Status)

namespace {

// Passes the size on explicitly, so a NUL inside the bytes reaches the parser instead of ending
// the text.
HttpRequest parsed(const QByteArray &bytes)
{
    return parseHttpRequest(bytes.constData(), bytes.size());
}

// A complete head of 47 bytes: 23 for the request line, 22 for Host and 2 for the blank line.
// Other tests cut it short or append to it, so a change here moves their limits too.
const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9464\r\n\r\n";

} // namespace

// The metrics server's reading of a request head, and what it answers to it.
class HttpRequestTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name plus _data and runs it once for each row.
    // Renaming one of the two breaks the pair.
    void heads_data();
    void heads();
    void malformed_data();
    void malformed();
    void growingBufferOnlyLeavesIncomplete();
    void replies_data();
    void replies();
    void replyHead();
};

void HttpRequestTest::heads_data()
{
    // Each row must stream its values in this order and with exactly these types. Hence QByteArray
    // around the literals: a bare literal would be stored as a QString and not fit the column.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("headLength");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("minorVersion");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<bool>("hasBody");

    QTest::newRow("HTTP/1.1 GET") << get << get.size() << QByteArray("GET")
                                  << QByteArray("/metrics") << 1 << true << false;
    QTest::newRow("as Prometheus asks")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9464\r\nUser-Agent: "
                      "Prometheus/2.42.0\r\nAccept: application/openmetrics-text;version=1.0.0,"
                      "text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\nAccept-Encoding: gzip\r\n"
                      "X-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n")
        << -1 << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
    // The head length is given as a positive number here, because the buffer goes on after the
    // head: it must stop at the 47 bytes of the first request.
    QTest::newRow("the next request stays in the buffer")
        << get + "HEAD /metrics HTTP/1.1\r\n"
        << get.size() << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
    QTest::newRow("HTTP/1.1 asking to close")
        << QByteArray("HEAD /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n") << -1
        << QByteArray("HEAD") << QByteArray("/metrics") << 1 << false << false;
    // There is no Host field here and the head is still Complete; the same lack in an HTTP/1.1
    // request is Malformed.
    QTest::newRow("HTTP/1.0 closes by default")
        << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << -1 << QByteArray("GET")
        << QByteArray("/metrics") << 0 << false << false;
    QTest::newRow("HTTP/1.0 asking to keep alive, in any letter case, among other options")
        << QByteArray("GET /metrics HTTP/1.0\r\nconnection: Upgrade, Keep-Alive\r\n\r\n") << -1
        << QByteArray("GET") << QByteArray("/metrics") << 0 << true << false;
    // The two options come in separate fields, so the parser must weigh all Connection fields
    // together and not settle on the first.
    QTest::newRow("close wins over keep-alive")
        << QByteArray("GET / HTTP/1.1\r\nHost: h\r\nConnection: keep-alive\r\nConnection: "
                      "close\r\n\r\n")
        << -1 << QByteArray("GET") << QByteArray("/") << 1 << false << false;
    QTest::newRow("bare line feeds")
        << QByteArray("GET /metrics HTTP/1.1\nHost: h\n\n") << -1 << QByteArray("GET")
        << QByteArray("/metrics") << 1 << true << false;
    // The expected length is the whole buffer, so the four bytes of the empty lines count as part
    // of the head. A caller that drops headLength bytes gets rid of them too.
    QTest::newRow("empty lines before the request line are passed over")
        << QByteArray("\r\n\r\nGET /metrics HTTP/1.1\r\nHost: h\r\n\r\n") << -1 << QByteArray("GET")
        << QByteArray("/metrics") << 1 << true << false;
    QTest::newRow("query dropped")
        << QByteArray("GET /metrics?name[]=pelun_value HTTP/1.1\r\nHost: h\r\n\r\n") << -1
        << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
    // Scheme, host, port and query are all taken off, leaving the path alone. The scheme is in
    // capitals to show that its letter case does not matter.
    QTest::newRow("absolute form")
        << QByteArray("GET HTTP://127.0.0.1:9464/metrics?x HTTP/1.1\r\nHost: h\r\n\r\n") << -1
        << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
    QTest::newRow("absolute form without a path")
        << QByteArray("GET http://127.0.0.1:9464 HTTP/1.1\r\nHost: h\r\n\r\n") << -1
        << QByteArray("GET") << QByteArray("/") << 1 << true << false;
    QTest::newRow("another minor version reads as 1.1")
        << QByteArray("GET /metrics HTTP/1.9\r\nHost: h\r\n\r\n") << -1 << QByteArray("GET")
        << QByteArray("/metrics") << 9 << true << false;
    // -5 leaves the last four bytes, "body", out of the head. The head is Complete although fewer
    // than the 12 announced bytes are there: only the head is waited for. Leading zeros in the
    // length are allowed.
    QTest::newRow("a body by its length")
        << QByteArray("POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 0012\r\n\r\nbody") << -5
        << QByteArray("POST") << QByteArray("/metrics") << 1 << true << true;
    // Lengths are compared as numbers, not as text: 0 and 000 agree, while 1 and 2 in the
    // malformed rows do not.
    QTest::newRow("the same length twice; a length of 0 is no body")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nContent-Length: "
                      "000\r\n\r\n")
        << -1 << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
    QTest::newRow("a body by its transfer coding")
        << QByteArray("PUT /x HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n") << -1
        << QByteArray("PUT") << QByteArray("/x") << 1 << true << true;
    // Host has no blank after its colon, which is allowed. The byte \xe4 is beyond ASCII and still
    // accepted in a value, unlike the control characters among the malformed rows.
    QTest::newRow("field values with blanks, tabs and other encodings' bytes")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost:h\r\nX-Note: \t a \xe4 b \t\r\n\r\n") << -1
        << QByteArray("GET") << QByteArray("/metrics") << 1 << true << false;
}

void HttpRequestTest::heads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, headLength);
    const HttpRequest request = parsed(bytes);
    QCOMPARE(request.status, Status::Complete);
    // -n: the head is all but the last n - 1 bytes.
    QCOMPARE(request.headLength, headLength < 0 ? bytes.size() + headLength + 1 : headLength);
    // QTEST compares with the column of that name in the current row, so the names must match
    // those added in heads_data().
    QTEST(request.method, "method");
    QTEST(request.path, "path");
    QTEST(request.minorVersion, "minorVersion");
    QTEST(request.keepAlive, "keepAlive");
    QTEST(request.hasBody, "hasBody");
}

void HttpRequestTest::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("status");
    QTest::newRow("nothing yet") << QByteArray() << Status::Incomplete;
    QTest::newRow("the request line without its end")
        << QByteArray("GET /metrics HTTP/1.1") << Status::Incomplete;
    // Without its last two bytes the buffer ends after the Host line, so more fields could still
    // follow.
    QTest::newRow("no blank line yet") << get.left(get.size() - 2) << Status::Incomplete;
    // No line feed has come, so there is no whole line to judge, however odd the bytes look.
    QTest::newRow("a half line of garbage is not judged yet")
        << QByteArray("\x01\x02 garbage") << Status::Incomplete;
    // The size is given because the literal holds NUL bytes, at the first of which it would
    // otherwise end. The line feed at its end is what lets the line be judged.
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\n", 8)
                             << Status::Malformed;
    // Many rows from here on have no blank line: a bad line is refused as soon as its own line
    // feed is in, without waiting for the rest of the head.
    QTest::newRow("two words") << QByteArray("GET /metrics\r\n") << Status::Malformed;
    QTest::newRow("four words") << QByteArray("GET /a b HTTP/1.1\r\n") << Status::Malformed;
    QTest::newRow("two blanks") << QByteArray("GET  /metrics HTTP/1.1\r\n") << Status::Malformed;
    QTest::newRow("lower-case protocol")
        << QByteArray("GET /metrics http/1.1\r\n") << Status::Malformed;
    QTest::newRow("a version of two digits")
        << QByteArray("GET /metrics HTTP/1.10\r\n") << Status::Malformed;
    // The form is checked before the number: 2.0 is well formed but not supported, whereas 1.10
    // above is not a version at all.
    QTest::newRow("HTTP/2.0 in a request line")
        << QByteArray("GET /metrics HTTP/2.0\r\n") << Status::VersionNotSupported;
    QTest::newRow("HTTP/0.9") << QByteArray("GET /metrics HTTP/0.9\r\n")
                              << Status::VersionNotSupported;
    QTest::newRow("a method with a separator")
        << QByteArray("GE(T /metrics HTTP/1.1\r\n") << Status::Malformed;
    QTest::newRow("a control character in the target")
        << QByteArray("GET /met\x7frics HTTP/1.1\r\n") << Status::Malformed;
    // The first line feed comes only after "Host: h", so the carriage returns lie inside the
    // request line and do not end it.
    QTest::newRow("a bare carriage return")
        << QByteArray("GET /metrics HTTP/1.1\r\rHost: h\r\n\r\n") << Status::Malformed;
    // A missing field can only be known at the end of the head, so this row needs its blank line.
    QTest::newRow("HTTP/1.1 without Host")
        << QByteArray("GET /metrics HTTP/1.1\r\n\r\n") << Status::Malformed;
    // HTTP/1.0 does not need a Host, but two are refused all the same. The names differ in letter
    // case and still count as one field.
    QTest::newRow("two Host fields")
        << QByteArray("GET /metrics HTTP/1.0\r\nHost: a\r\nhost: b\r\n\r\n") << Status::Malformed;
    QTest::newRow("a field without a colon")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost h\r\n") << Status::Malformed;
    QTest::newRow("a blank before the colon")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost : h\r\n") << Status::Malformed;
    QTest::newRow("a folded line")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost: h\r\nX-A: a\r\n b\r\n") << Status::Malformed;
    QTest::newRow("a control character in a value")
        << QByteArray("GET /metrics HTTP/1.1\r\nHost: h\x01\r\n") << Status::Malformed;
    // The NUL is added as a QByteArray of its own, since a literal would be cut off at it.
    QTest::newRow("a NUL in a value") << "GET /metrics HTTP/1.1\r\nHost: h" + QByteArray(1, '\0')
            + "i\r\n" << Status::Malformed;
    QTest::newRow("a length that is no number")
        << QByteArray("GET /metrics HTTP/1.1\r\nContent-Length: -1\r\n") << Status::Malformed;
    QTest::newRow("two different lengths")
        << QByteArray("GET /metrics HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n")
        << Status::Malformed;
    QTest::newRow("a length beside a transfer coding")
        << QByteArray("POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n")
        << Status::Malformed;
}

void HttpRequestTest::malformed()
{
    QFETCH(QByteArray, bytes);
    const HttpRequest request = parsed(bytes);
    QTEST(request.status, "status");
    // Whatever the reason a head is not Complete, its length stays 0, so there are no bytes for a
    // caller to take off the buffer.
    QCOMPARE(request.headLength, 0);
}

// Byte by byte, a request reads Incomplete until its blank line and Complete from there on:
// what came before is never judged again differently.
void HttpRequestTest::growingBufferOnlyLeavesIncomplete()
{
    const QByteArray both = get + "GET /x HTTP/1.0\r\n\r\n";
    for (int size = 0; size <= both.size(); ++size) {
        // The bytes after size are really there in memory, so a parser that looked past its given
        // length would find the blank line and report Complete too early.
        const HttpRequest request = parseHttpRequest(both.constData(), size);
        // At 46 bytes the last line feed is missing, at 47 the head is Complete, and the second
        // request that follows changes nothing.
        QCOMPARE(request.status, size < get.size() ? Status::Incomplete : Status::Complete);
    }
    const QByteArray bad = "GET /metrics HTTP/1.1\r\nHost h\r\n" + get;
    for (int size = 0; size <= bad.size(); ++size) {
        const HttpRequest request = parseHttpRequest(bad.constData(), size);
        // The request line takes 23 bytes and "Host h" with its line end 8, so the fault is known
        // at byte 31. The good request after it must not turn the status back.
        QCOMPARE(request.status, size < 31 ? Status::Incomplete : Status::Malformed);
    }
}

void HttpRequestTest::replies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("metrics");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("close");
    QTest::newRow("GET /metrics") << get << 200 << true << true << false;
    QTest::newRow("HEAD /metrics: the same, no body")
        << QByteArray("HEAD /metrics HTTP/1.1\r\nHost: h\r\n\r\n") << 200 << true << false << false;
    QTest::newRow("HTTP/1.0: closed after the answer")
        << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << 200 << true << true << true;
    // Paths are compared whole and with their letter case; this row and the next two each differ
    // from /metrics in one way.
    QTest::newRow("another path") << QByteArray("GET / HTTP/1.1\r\nHost: h\r\n\r\n") << 404 << false
                                  << true << false;
    QTest::newRow("a path that only starts the same")
        << QByteArray("GET /metrics/x HTTP/1.1\r\nHost: h\r\n\r\n") << 404 << false << true
        << false;
    QTest::newRow("letter case counts in the path")
        << QByteArray("GET /Metrics HTTP/1.1\r\nHost: h\r\n\r\n") << 404 << false << true << false;
    QTest::newRow("HEAD of another path: no body")
        << QByteArray("HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n") << 404 << false << false << false;
    QTest::newRow("another method") << QByteArray("DELETE /metrics HTTP/1.1\r\nHost: h\r\n\r\n")
                                    << 405 << false << true << false;
    // The method is well formed, so it parses and is answered with 405, not 400.
    QTest::newRow("letter case counts in the method")
        << QByteArray("get /metrics HTTP/1.1\r\nHost: h\r\n\r\n") << 405 << false << true << false;
    // The connection is closed although HTTP/1.1 would keep it: the unread body bytes would
    // otherwise be taken for the start of the next request.
    QTest::newRow("a body that is not read closes the connection")
        << QByteArray("POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\n") << 405
        << false << true << true;
    // There is no blank line here, yet a reply is due: the status is already final after the first
    // line.
    QTest::newRow("malformed: 400 and closed")
        << QByteArray("GET /metrics\r\n") << 400 << false << true << true;
    QTest::newRow("HTTP/2.0: 505 and closed")
        << QByteArray("GET /metrics HTTP/2.0\r\n") << 505 << false << true << true;
}

void HttpRequestTest::replies()
{
    QFETCH(QByteArray, bytes);
    const HttpReply reply = HttpReply::to(parsed(bytes));
    QTEST(reply.status, "status");
    QTEST(reply.metrics, "metrics");
    QTEST(reply.withBody, "withBody");
    QTEST(reply.close, "close");
}

void HttpRequestTest::replyHead()
{
    const HttpReply notAllowed
        = HttpReply::to(parsed("PATCH /metrics HTTP/1.1\r\nHost: h\r\n\r\n"));
    // The caller states the body's length: 19 is "Method Not Allowed" with its line feed, the text
    // plainBody() is compared with below.
    const QByteArray head = notAllowed.head("text/plain; charset=utf-8", 19);
    // The date changes from run to run, so it is matched by its form only; the other fields are
    // fixed, their order included. A 405 has to name the allowed methods, hence Allow.
    const QRegularExpression form(
        "^HTTP/1\\.1 405 Method Not Allowed\r\n"
        "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 19\r\n"
        "Allow: GET, HEAD\r\n"
        "Connection: keep-alive\r\n\r\n$");
    QVERIFY2(form.match(QString::fromLatin1(head)).hasMatch(), head.constData());
    QCOMPARE(notAllowed.plainBody(), QByteArray("Method Not Allowed\n"));
    // 30 bytes are exactly the status line with its line end: 28 characters and two for the break.
    QCOMPARE(HttpReply::timedOut().head("t", 0).left(30),
             QByteArray("HTTP/1.1 408 Request Timeout\r\n"));
    // Replies made without a parsed request have no keep-alive wish to follow; this one closes.
    // Connection must remain the last field for the comparison to hold.
    QVERIFY(HttpReply::tooLarge().head("t", 0).endsWith("Connection: close\r\n\r\n"));
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(HttpRequestTest)
#include "tst_httprequest.moc"
