#include "sim/LineSplitter.h"

LineSplitter::Pieces LineSplitter::feed(const QByteArray &bytes)
{
    Pieces pieces;
    int from = 0;
    while (from < bytes.size()) {
        const int newline = bytes.indexOf('\n', from);
        const int end = newline < 0 ? bytes.size() : newline;
        if (!discarding) {
            // A line of exactly 4000 bytes passes, while 3990 pending bytes and 11 new ones make
            // 4001 and are dropped.
            const int length = pending.size() + (end - from);
            if (length > maxLineBytes) {
                // Counted once, when the limit is passed; the rest goes unread.
                discarding = true;
                pending.clear();
                ++pieces.overlong;
            } else {
                pending.append(bytes.constData() + from, end - from);
            }
        }
        if (newline < 0)
            break;
        if (!discarding)
            pieces.lines.append(pending);
        pending.clear();
        discarding = false;
        from = newline + 1;
    }
    return pieces;
}
