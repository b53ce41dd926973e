#pragma once

#include "app/Body.h"
#include "app/WindowMemory.h"
#include "clock/Clock.h"
#include "session/Session.h"

#include <QStandardPaths>
#include <QString>

#include <memory>

// The monitor as the program starts it: the session set up, its window, and the first
// connection attempt. Without a key file there is neither window nor attempt, and `problem`
// says why. Everything runs on `clock`. The window opens as on a first run: what an earlier
// one left is forgotten, in the test folder of the user's configuration.
struct Monitor
{
    explicit Monitor(const QString &configFile, Clock *clock = Clock::system())
        : session(configFile)
    {
        session.setClock(clock);
        if (!session.setUp(&problem))
            return;
        QStandardPaths::setTestModeEnabled(true);
        WindowMemory::forget();
        window = std::make_unique<Body>(session);
        session.connectToServer();
    }

    Session session;
    QString problem;
    std::unique_ptr<Body> window;
};
