#pragma once

#include <QByteArray>

// The header fields of everything the web view serves: a Content-Security-Policy that lets
// the page load and connect to its own origin only, and nothing cached or guessed.
namespace WebHeaders {

// For a page, a script, a style sheet or a snapshot: "Name: value\r\n" each.
QByteArray fields();
// The whole head of an event stream's answer, up to its blank line. The stream is ended by
// closing the connection.
QByteArray eventStreamHead();

} // namespace WebHeaders
