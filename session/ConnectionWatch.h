#pragma once

#include "ClientLogging.h"
#include "Kovra.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class ConnectionSupervisor;

// The connection as the operator is told of it: in the window title, in the status line, and
// as one line on standard error for every change. Never the key: the client does not tell it.
class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    // `supervisor` may be null: the connection is then never brought back.
    ConnectionWatch(Kovra *kovra, const QString &nodeName, const ConnectionSupervisor *supervisor,
                    QObject *parent = nullptr);

    bool loggedIn() const { return state == Kovra::LinkState::LoggedIn; }
    // One of connecting, connected, disconnected, reconnecting.
    QString word() const;
    QString title() const;
    // State in words, server, node, since when, the last loss, a challenge that was no number
    // and the next attempt.
    QString statusText() const;
    // The line as it reads while logging in and once logged in, with nothing else to tell:
    // the window opens wide enough for them.
    QStringList connectedStatusTexts() const;

signals:
    void changed();

private:
    void linkChanged(Kovra::LinkState newState, const QString &reason);
    void challengeNotANumber(const QString &challenge);
    QString stateInWords(Kovra::LinkState shown) const;
    QString statusText(Kovra::LinkState shown, bool withHistory) const;

    const Kovra *kovra;
    const QString nodeName;
    const ConnectionSupervisor *supervisor;
    Kovra::LinkState state;
    QDateTime since;
    QString lastLoss;
    // Of the current attempt: the server's challenge was no number.
    QString challengeNote;
};
