#pragma once

#include "client/ClientLogging.h"
#include "client/Kovra.h"
#include "clock/Clock.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class ConnectionSupervisor;
class ClockTimer;

// The connection as the operator is told of it: in the window title, in the status line, and
// as one line on standard error for every change. Never the key: the client does not tell it.
class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    // `supervisor` may be null: the connection is then never brought back.
    ConnectionWatch(Kovra *kovra, const QString &nodeName, const ConnectionSupervisor *supervisor,
                    Clock *clock = Clock::system(), QObject *parent = nullptr);

    bool loggedIn() const { return state == Kovra::LinkState::LoggedIn; }
    // One of connecting, connected, disconnected, reconnecting.
    QString word() const;
    // "Pelun \u2014 reconnecting \u00b7 blind since 09:04:37 (31 s)"
    QString title() const;
    // The state in words and since when: "connected, logged in \u00b7 since 09:05:12", or,
    // once the link was lost, "reconnecting \u00b7 blind since 09:04:37 (31 s)" until it is
    // logged in again, however many attempts that takes.
    QString stateText() const;
    // The state text, then the last loss, a challenge that was no number, the next attempt,
    // the server and the node.
    QString statusText() const;
    // When the monitor lost the link it has not logged in on since, in milliseconds since the
    // epoch; 0 while logged in and before the first loss.
    qint64 blindSinceMs() const;
    // The line as it reads while logging in and once logged in, with nothing else to tell:
    // the window opens wide enough for them.
    QStringList connectedStatusTexts() const;

signals:
    void changed();
    // A second more of blind time, told while blind.
    void blindTimeChanged();

private:
    void linkChanged(Kovra::LinkState newState, const QString &reason);
    void challengeNotANumber(const QString &challenge);
    QString stateInWords(Kovra::LinkState shown) const;
    QString stateText(Kovra::LinkState shown) const;
    QString blindText() const;
    QString statusText(Kovra::LinkState shown, bool withHistory) const;

    const Kovra *kovra;
    const QString nodeName;
    const ConnectionSupervisor *supervisor;
    Clock *const clock;
    Kovra::LinkState state;
    QDateTime since;
    // Since the start until the first login; since the loss after that. Shown once a link was
    // lost or an attempt failed, until the next login.
    QDateTime blindSince;
    bool blindShown = false;
    ClockTimer *blindClock;
    QString lastLoss;
    // Of the current attempt: the server's challenge was no number.
    QString challengeNote;
};
