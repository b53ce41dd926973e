/*
 * Turns the client's link states into the texts the operator reads. linkChanged records the state,
 * its time, the reason of a loss and the blind time, then logs the status line and emits changed;
 * the text methods build their strings afresh from those fields, the supervisor and the clock at
 * each call. While blind, a one-second timer emits blindTimeChanged so that listeners can ask
 * again. The supervisor must be connected to the client before this object, since a loss is put
 * into words at once and needs its retry timer already running.
 */
#include "session/ConnectionWatch.h"

#include "session/ConnectionSupervisor.h"

#include "clock/ClockTimer.h"

#include <algorithm>

namespace {

QString clockTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

// "31 s", "4 min 05 s", "2 h 03 min": exact while it is short, and never longer than that.
QString duration(qint64 seconds)
{
    const auto twoDigits
        = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Cut, not rounded: 245 gives "4 min 05 s", and 7425 gives "2 h 03 min" with its last 45
    // seconds left out.
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(twoDigits(seconds % 60));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(twoDigits(seconds / 60 % 60));
}

} // namespace

ConnectionWatch::ConnectionWatch(Kovra *kovra, const QString &nodeName,
                                 const ConnectionSupervisor *supervisor, Clock *clock,
                                 QObject *parent)
    : QObject(parent)
    , kovra(kovra)
    , nodeName(nodeName)
    , supervisor(supervisor)
    , clock(clock)
    , state(kovra->linkState())
    , since(clock->wallTime())
    , blindSince(since)
    , blindClock(new ClockTimer(clock, this))
{
    blindClock->setInterval(1000);
    connect(blindClock, &ClockTimer::timeout, this, &ConnectionWatch::blindTimeChanged);
    connect(kovra, &Kovra::LinkStateChanged, this, &ConnectionWatch::linkChanged);
    connect(kovra, &Kovra::ChallengeNotANumber, this, &ConnectionWatch::challengeNotANumber);
}

QString ConnectionWatch::word() const
{
    switch (state) {
    case Kovra::LinkState::LoggedIn:
        return QStringLiteral("connected");
    case Kovra::LinkState::Lost:
        // Without a running retry timer a loss reads as disconnected, and so it does with a null
        // supervisor.
        return supervisor && supervisor->retryPending() ? QStringLiteral("reconnecting")
                                                        : QStringLiteral("disconnected");
    default:
        return QStringLiteral("connecting");
    }
}

QString ConnectionWatch::title() const
{
    QString text = QStringLiteral("Pelun \u2014 ") + word();
    if (blindShown)
        text += QStringLiteral(" \u00b7 ") + blindText();
    return text;
}

qint64 ConnectionWatch::blindSinceMs() const
{
    // blindSince alone does not tell: before the first loss it already holds the start time.
    return blindShown ? blindSince.toMSecsSinceEpoch() : 0;
}

QString ConnectionWatch::blindText() const
{
    // The wall clock may be set back while blind; the time then reads as 0 s, not as a negative
    // number.
    const qint64 seconds = std::max<qint64>(0, blindSince.secsTo(clock->wallTime()));
    return QStringLiteral("blind since %1 (%2)").arg(clockTime(blindSince), duration(seconds));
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

QString ConnectionWatch::stateText() const
{
    return stateText(state);
}

QString ConnectionWatch::statusText() const
{
    return statusText(state, true);
}

QStringList ConnectionWatch::connectedStatusTexts() const
{
    // The state is passed in, so both lines can be had whatever the link is doing; without
    // history, an old loss does not lengthen them.
    return { statusText(Kovra::LinkState::AwaitingChallenge, false),
             statusText(Kovra::LinkState::LoggedIn, false) };
}

QString ConnectionWatch::stateText(Kovra::LinkState shown) const
{
    // A login reads with "since" even when its line is asked for as a sample while blind.
    return stateInWords(shown) + QStringLiteral(" \u00b7 ")
        + (blindShown && shown != Kovra::LinkState::LoggedIn
               ? blindText()
               : QStringLiteral("since ") + clockTime(since));
}

// What an operator needs first comes first: a narrow window cuts the line at its end.
QString ConnectionWatch::statusText(Kovra::LinkState shown, bool withHistory) const
{
    QStringList parts { stateText(shown) };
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
    since = clock->wallTime();
    // The blind time runs from the loss of the link, or from the start when it never logged
    // in, through every attempt until the next login.
    if (newState == Kovra::LinkState::LoggedIn) {
        blindShown = false;
        // Made invalid so that the next loss sets a new start.
        blindSince = QDateTime();
        blindClock->stop();
    }
    if (newState == Kovra::LinkState::Lost) {
        lastLoss = reason;
        // Only the first loss counts: with the link lost at 09:04:37 and a retry failing at
        // 09:04:50, since moves to 09:04:50 but blindSince stays at 09:04:37.
        if (!blindSince.isValid())
            blindSince = since;
        blindShown = true;
        if (!blindClock->isActive())
            blindClock->start();
    }
    // The note belongs to one attempt, while lastLoss is kept, even after a login.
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
    // Cut before the replacing, so at most 40 characters are gone through; a challenge of 41
    // characters keeps 40 and gains an ellipsis.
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
