#include "device/ChannelDriver.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "channel/ValueAge.h"
#include "client/Kovra.h"
#include "client/SMsg.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/DevicePresets.h"
#include "device/SenderAddress.h"
#include "device/ValueText.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {

// The category the channel panels have always told their cycle in.
Q_LOGGING_CATEGORY(lcPanel, "pelun.panel")

const QString typeCT08 = QStringLiteral("CT08");
const QString type974 = QStringLiteral("974");

bool isErrorAnswer(const SMsg &msg)
{
    return msg.params.startsWith(QLatin1String("Er:"));
}

} // namespace

ChannelDriver::ChannelDriver(Channel *channel, QObject *parent)
    : QObject(parent)
    , model(channel)
{
    connect(model->state(), &ChannelState::alert, this, &ChannelDriver::sendAlert);
}

void ChannelDriver::setKovra(Kovra *client)
{
    if (!client)
        return;
    kovra = client;
    connect(kovra, &Kovra::ConnectionIsReady, this, &ChannelDriver::connectionReady,
            Qt::UniqueConnection);
    // Every channel sends its level alert on a request, in the order the channels were wired.
    connect(kovra, &Kovra::AskEmitAlertLevel, this, &ChannelDriver::sendAlert);
}

void ChannelDriver::configure(const ModuleConfig &module)
{
    model->configure(module);
    monitorCycle = module.monitorCycle;
}

void ChannelDriver::setLevelTable(const AlertLevelTable *table)
{
    model->state()->setLevelTable(table);
}

void ChannelDriver::review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs)
{
    ChannelState *state = model->state();
    const QString staleReason = state->age().staleReason(now, loggedIn, staleAfterMs);
    state->setStaleReason(staleReason);
    if (!staleReason.isEmpty())
        state->markGap(loggedIn ? GapReason::Stale : GapReason::NotLoggedIn);
    if (model->identity().isParent && loggedIn && state->age().nudgeDue(now, valueTimeoutMs))
        send(model->identity().driver, QStringLiteral("IsBusy"));
}

void ChannelDriver::send(const QString &receiver, const QString &command, const QString &params)
{
    kovra->SendMessage(model->identity().id, receiver, command, params);
}

void ChannelDriver::connectionReady()
{
    model->state()->age().loggedIn(model->state()->timeSource()->monotonicMs());
    skippingReading = skipsResetReading;
    const ChannelIdentity &identity = model->identity();
    if (!identity.isParent)
        return;
    const QString &driver = identity.driver;
    send(QStringLiteral("System"), QStringLiteral("flgon"), driver);
    send(driver, QStringLiteral("IsBusy"));
    send(driver, QStringLiteral("Reset"));
    if (identity.type == typeCT08) {
        send(driver, QStringLiteral("CounterReset"));
        send(driver, QStringLiteral("SetTimerPreset"),
             DevicePresets::timerPresetText(monitorCycle));
    } else if (identity.type == type974) {
        send(driver, QStringLiteral("SetMode"), QStringLiteral("0"));
        send(driver, QStringLiteral("SetCountPreset"),
             DevicePresets::countPresetText(monitorCycle));
    }
}

void ChannelDriver::busyReported(const SMsg &msg)
{
    if (!isFrom(msg.sender, model->identity().driver))
        return;
    // An error is shown, and then read as any other text is: as not busy, so that the cycle
    // goes on instead of waiting for a report that may never come.
    if (isErrorAnswer(msg))
        noteError(msg);
    busy = msg.params.toInt() == 1;
    if (!busy)
        send(model->chAddress(), QStringLiteral("GetValue"));
}

void ChannelDriver::valueAnswered(const SMsg &msg)
{
    if (!isFrom(msg.sender, model->chAddress()))
        return;
    ChannelState *state = model->state();
    // The device has answered either way, so its next count starts either way.
    if (isErrorAnswer(msg)) {
        noteError(msg);
        state->markGap(GapReason::ErrorAnswer);
        startNextCount();
        return;
    }
    const std::optional<double> v = ValueText::read(msg);
    if (!v) {
        state->noteErrorAnswer(ValueText::unreadableNote(msg));
        state->markGap(GapReason::NoNumber);
        startNextCount();
        return;
    }
    // The parent reset the counter during the set-up: what the channel reads first counted
    // nothing.
    if (skippingReading) {
        skippingReading = false;
        qCDebug(lcPanel).noquote() << QStringLiteral("%1: the first reading after the set-up, %2, "
                                                     "is not taken")
                                          .arg(model->moduleName(), msg.params);
        startNextCount();
        return;
    }
    state->setErrorText(QString());
    state->pushValue(msg.params, *v, state->timeSource()->wallMs());
    // The value's level was looked up as it was taken.
    const AlertLevel *level = state->level();
    if (level)
        alertOnLevel(level->Level, level->EventOnActivated, state->displayValue());
    startNextCount();
}

void ChannelDriver::startNextCount()
{
    const ChannelIdentity &identity = model->identity();
    if (!identity.isParent)
        return;
    send(identity.driver, QStringLiteral("CounterReset"));
    if (identity.type == typeCT08)
        send(identity.driver, QStringLiteral("CountStart"));
    else if (identity.type == type974)
        send(identity.driver, QStringLiteral("Run"));
}

void ChannelDriver::otherAnswered(const SMsg &msg)
{
    if ((isFrom(msg.sender, model->identity().driver) || isFrom(msg.sender, model->chAddress()))
        && isErrorAnswer(msg))
        noteError(msg);
}

void ChannelDriver::noteError(const SMsg &msg)
{
    model->state()->noteErrorAnswer(msg.command + QLatin1Char(' ') + msg.params);
}

void ChannelDriver::checkAlert(double v)
{
    ChannelState *state = model->state();
    const double x = state->normalised(v);
    bool activates = false;
    const int level = state->lookupLevel(x, &activates);
    alertOnLevel(level, activates, x);
}

void ChannelDriver::alertOnLevel(int level, bool activates, double x)
{
    ChannelState *state = model->state();
    if (level == state->levelAlert().level || !activates)
        return;
    state->raiseLevelAlert(level, x);
    sendAlert();
}

void ChannelDriver::sendAlert()
{
    // A channel that was never given a client has nowhere to report to.
    if (!kovra)
        return;
    const ChannelState *state = model->state();
    const ChannelState::LevelAlert &alert = state->levelAlert();
    // One substitution: filled one after the other, a "%3" inside the id would take the value.
    // QString::number formats both numbers as arg() does ('g', six significant digits).
    const QString text = QStringLiteral("_LevelAlert %1 %2 %3")
                             .arg(model->identity().id, QString::number(alert.level),
                                  QString::number(alert.value));
    kovra->SendToSystem(QString(), text);
    // A line the client drops before the login is no alert the server heard.
    if (kovra->takesLines())
        model->state()->countLevelAlert();
}
