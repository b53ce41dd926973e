#pragma once

#include <QString>

// The simulator's standard output: one line per happening, flushed at once so that a person
// or a test reading the pipe sees it live.
//   HH:mm:ss.zzz <node> < <line>      a line from a client, routed to <node>
//   HH:mm:ss.zzz * <event> <details>  connections, ignored input, presets taken, stop
class SimLog
{
public:
    // A line without timestamp (the listening line, which scripts read first).
    void plain(const QString &text);
    void received(const QString &node, const QString &line);
    void event(const QString &text);

private:
    void write(const QString &text);
};
