#include "ConnectionWatch.h"

#include "ConnectionSupervisor.h"

#include <algorithm>

namespace {

QString clockTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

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
    connect(kovra, &Kovra::ChallengeNotANumber, this, &ConnectionWatch::challengeNotANumber);
}

QString ConnectionWatch::word() const
{
    switch (state) {
    case Kovra::LinkState::LoggedIn:
        return QStringLiteral("connected");
    case Kovra::LinkState::Lost:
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

QString ConnectionWatch::stateInWords(Kovra::LinkState shown) const
{
    switch (shown) {
    case Kovra::LinkState::AwaitingChallenge:
        return QStringLiteral("connected, logging in");
    case Kovra::LinkState::LoggedIn:
        return QStringLiteral("connected, logged in");
    default:
        return word();
    }
}

QString ConnectionWatch::statusText() const
{
    return statusText(state, true);
}

QStringList ConnectionWatch::connectedStatusTexts() const
{
    return { statusText(Kovra::LinkState::AwaitingChallenge, false),
             statusText(Kovra::LinkState::LoggedIn, false) };
}

// What an operator needs first comes first: a narrow window cuts the line at its end.
QString ConnectionWatch::statusText(Kovra::LinkState shown, bool withHistory) const
{
    QStringList parts { stateInWords(shown), QStringLiteral("since ") + clockTime(since) };
    if (withHistory && !lastLoss.isEmpty())
        parts << QStringLiteral("last loss: ") + lastLoss;
    if (withHistory && !challengeNote.isEmpty())
        parts << challengeNote;
    if (shown == Kovra::LinkState::Lost && supervisor && supervisor->retryPending())
        parts << QStringLiteral("attempt %1 at %2")
                     .arg(supervisor->nextAttemptNumber())
                     .arg(clockTime(supervisor->nextAttemptAt()));
    parts << kovra->serverAddress() << QStringLiteral("node ") + nodeName;
    return parts.join(QStringLiteral(" \u00b7 "));
}

void ConnectionWatch::linkChanged(Kovra::LinkState newState, const QString &reason)
{
    state = newState;
    since = QDateTime::currentDateTime();
    if (newState == Kovra::LinkState::Lost)
        lastLoss = reason;
    if (newState == Kovra::LinkState::Connecting)
        challengeNote.clear();
    qCInfo(lcConnection).noquote() << statusText();
    emit changed();
}

// The key that 0 selects went out all the same, as the protocol has it; the operator is told,
// since a server that sends no number most likely refuses that key. The line is shown cut
// short and printable: it comes from the network.
void ConnectionWatch::challengeNotANumber(const QString &challenge)
{
    constexpr int longest = 40;
    QString shown = challenge.left(longest);
    std::replace_if(
        shown.begin(), shown.end(), [](QChar c) { return !c.isPrint(); }, QLatin1Char('?'));
    if (challenge.size() > longest)
        shown += QChar(0x2026);
    challengeNote
        = QStringLiteral("the server's challenge '%1' is not a number; key 0 was sent").arg(shown);
    qCWarning(lcConnection).noquote() << challengeNote;
    emit changed();
}
