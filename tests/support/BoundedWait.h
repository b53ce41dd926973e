#pragma once

#include <QElapsedTimer>
#include <QTest>

// Runs the event loop until `done` holds or `timeoutMs` has passed; tells whether it held.
// Sockets and child processes keep being served meanwhile, unlike a blocking waitFor call.
template<typename Done> bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QTest::qWait(2);
    }
    return true;
}
