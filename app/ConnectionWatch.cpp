/*
 * Turns the link's state into the words that the title, the status text and the log use. Each
 * state signal from Kovra updates the stored state, time and loss reason, then logs the new text
 * and emits changed(). Whether a retry is pending is not stored but asked of the supervisor each
 * time a text is built, so the same stored state can read differently later.
 */
#include "ConnectionWatch.h"

#include "ConnectionSupervisor.h"

Q_LOGGING_CATEGORY(lcConnection, "pelun.connection")

namespace {

QString clockTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// `supervisor` may be null; a lost link then reads "disconnected". `since` starts at the
// construction, even if the link reached its state earlier.
ConnectionWatch::ConnectionWatch(Kovra *kovra, const QString &nodeName,
                                 const ConnectionSupervisor *supervisor, QObject *parent)
    : QObject(parent)
    , kovra(kovra)
    , nodeName(nodeName)
    , supervisor(supervisor)
    , state(kovra->linkState())
    , since(QDateTime::currentDateTime())
{
    connect(kovra, &Kovra::LinkStateChanged, this, &ConnectionWatch::linkChanged);
}

QString ConnectionWatch::word() const
{
    switch (state) {
    case Kovra::LinkState::LoggedIn:
        return QStringLiteral("connected");
    case Kovra::LinkState::Lost:
        // "reconnecting" only while the retry timer runs; a lost link without a planned attempt
        // reads "disconnected".
        return supervisor && supervisor->retryPending() ? QStringLiteral("reconnecting")
                                                        : QStringLiteral("disconnected");
    default:
        return QStringLiteral("connecting");
    }
}

QString ConnectionWatch::title() const
{
    return QStringLiteral("Pelun \u2014 ") + word();
}

QString ConnectionWatch::stateInWords() const
{
    switch (state) {
    case Kovra::LinkState::AwaitingChallenge:
        return QStringLiteral("connected, logging in");
    case Kovra::LinkState::LoggedIn:
        return QStringLiteral("connected, logged in");
    default:
        return word();
    }
}

// What an operator needs first comes first: a narrow window cuts the line at its end.
QString ConnectionWatch::statusText() const
{
    QStringList parts { stateInWords(), QStringLiteral("since ") + clockTime(since) };
    // Still shown after a new login, since only the next loss replaces it.
    if (!lastLoss.isEmpty())
        parts << QStringLiteral("last loss: ") + lastLoss;
    if (state == Kovra::LinkState::Lost && supervisor && supervisor->retryPending())
        parts << QStringLiteral("attempt %1 at %2")
                     .arg(supervisor->nextAttemptNumber())
                     .arg(clockTime(supervisor->nextAttemptAt()));
    parts << kovra->serverAddress() << QStringLiteral("node ") + nodeName;
    return parts.join(QStringLiteral(" \u00b7 "));
}

void ConnectionWatch::linkChanged(Kovra::LinkState newState, const QString &reason)
{
    // The fields are set before statusText() and changed(), because both the log line and the
    // receivers read them. A repeated signal for the same state restarts `since`.
    state = newState;
    since = QDateTime::currentDateTime();
    if (newState == Kovra::LinkState::Lost)
        lastLoss = reason;
    qCInfo(lcConnection).noquote() << statusText();
    emit changed();
}
