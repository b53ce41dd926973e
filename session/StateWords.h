#pragma once

#include <QString>

class AlarmBoard;
class ConnectionWatch;
class ValueWatch;

// The monitor's state in the words the operator reads in the window's title and status line,
// wherever it is shown: the window and the web view say the same.
namespace StateWords {

// "Pelun — connected · 2 unacknowledged": the connection's title, then the count of
// unacknowledged alarms when there are any, and a flood while one lasts.
QString title(const ConnectionWatch &watch, const AlarmBoard &alarms);
// The connection's status text with a server that has fallen silent after its state, and a
// flood while one lasts.
QString status(const ConnectionWatch &watch, const ValueWatch &values, const AlarmBoard &alarms);

} // namespace StateWords
