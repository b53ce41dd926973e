#include "sim/CounterDriver.h"

#include "client/LineLayout.h"
#include "client/SMsg.h"
#include "sim/PresetReading.h"

#include <QElapsedTimer>
#include <QtMath>

#include <algorithm>

// Which commands each device type takes at the driver's node address.
const CounterDriver::Command CounterDriver::commands[] = {
    { QLatin1String("IsBusy"), &CounterDriver::isBusy, true, true },
    { QLatin1String("Reset"), &CounterDriver::reset, true, true },
    { QLatin1String("CounterReset"), &CounterDriver::counterReset, true, true },
    { QLatin1String("SetTimerPreset"), &CounterDriver::setTimerPreset, true, false },
    { QLatin1String("CountStart"), &CounterDriver::start, true, false },
    { QLatin1String("SetMode"), &CounterDriver::setMode, false, true },
    { QLatin1String("SetCountPreset"), &CounterDriver::setCountPreset, false, true },
    { QLatin1String("Run"), &CounterDriver::start, false, true },
};

CounterDriver::CounterDriver(DriverDefinition definition, const QElapsedTimer &clock,
                             QObject *parent)
    : SimNode(parent)
    , nodeName(definition.name)
    , type(definition.type)
    , clock(clock)
{
    for (ChannelDefinition &channel : definition.channels)
        channels.push_back({ channel.name, std::move(channel.rate) });
    countTimer.setSingleShot(true);
    // A coarse timer may end a 100 ms count 5 ms late; the cycle runs on these ends.
    countTimer.setTimerType(Qt::PreciseTimer);
    connect(&countTimer, &QTimer::timeout, this, &CounterDriver::finishCount);
}

QVector<QByteArray> CounterDriver::handle(const SMsg &msg)
{
    // Answers and events to a driver want no reply; answering them could start a ping-pong.
    if (msg.kind != SMsg::Ask)
        return {};
    const QByteArray answer = msg.receiverSub.isEmpty() ? deviceCommand(msg) : channelCommand(msg);
    if (answer.isEmpty())
        return {};
    return { answer };
}

QByteArray CounterDriver::deviceCommand(const SMsg &msg)
{
    for (const Command &command : commands) {
        if (msg.command != command.word)
            continue;
        const bool taken = type == DeviceType::CT08 ? command.ct08 : command.type974;
        if (!taken) {
            return errorAnswer(msg,
                               type == DeviceType::CT08 ? QStringLiteral("Not a CT08 command")
                                                        : QStringLiteral("Not a 974 command"));
        }
        return (this->*command.run)(msg);
    }
    if (msg.command == QLatin1String("GetValue"))
        return errorAnswer(
            msg, QStringLiteral("GetValue is asked of a channel: %1.<channel>").arg(nodeName));
    return errorAnswer(msg, QStringLiteral("Unknown command"));
}

QByteArray CounterDriver::channelCommand(const SMsg &msg)
{
    const auto channel = std::find_if(channels.cbegin(), channels.cend(),
                                      [&](const Channel &c) { return c.name == msg.receiverSub; });
    if (channel == channels.cend())
        return errorAnswer(msg, QStringLiteral("Unknown channel ") + msg.receiverSub);
    if (msg.command != QLatin1String("GetValue"))
        return errorAnswer(msg, QStringLiteral("Unknown command"));
    return LineLayout::answer(msg, QLatin1String("@GetValue ") + QString::number(channel->counts));
}

QByteArray CounterDriver::isBusy(const SMsg &msg)
{
    return LineLayout::answer(msg,
                              busy ? QStringLiteral("@IsBusy 1") : QStringLiteral("@IsBusy 0"));
}

QByteArray CounterDriver::reset(const SMsg &)
{
    countTimer.stop();
    clearCounts();
    setBusy(false);
    return {};
}

QByteArray CounterDriver::counterReset(const SMsg &)
{
    clearCounts();
    return {};
}

QByteArray CounterDriver::setTimerPreset(const SMsg &msg)
{
    return takePreset(msg, PresetReading::timerSeconds(msg.params));
}

QByteArray CounterDriver::setMode(const SMsg &msg)
{
    // Only the counting mode is simulated; the number is checked, not kept.
    bool ok = false;
    msg.params.toInt(&ok);
    return ok ? QByteArray() : errorAnswer(msg, QStringLiteral("Mode must be a number"));
}

QByteArray CounterDriver::setCountPreset(const SMsg &msg)
{
    return takePreset(msg, PresetReading::countSeconds(msg.params));
}

QByteArray CounterDriver::takePreset(const SMsg &msg, std::optional<double> seconds)
{
    if (!seconds) {
        return errorAnswer(msg,
                           QStringLiteral("Preset must lie between %1 s and %2 s")
                               .arg(PresetReading::shortestSeconds)
                               .arg(PresetReading::longestSeconds));
    }
    // A running count keeps the time it was started with.
    presetSeconds = *seconds;
    // Ten digits hold every preset of whole milliseconds up to the longest one exactly.
    emit note(
        QStringLiteral("preset %1 %2 s").arg(nodeName, QString::number(presetSeconds, 'g', 10)));
    return {};
}

QByteArray CounterDriver::start(const SMsg &)
{
    // The channels keep the last period's counts until this count ends. A start while
    // counting begins the count anew, as the device restarts its timer.
    countFrom = now();
    countUntil = countFrom + presetSeconds;
    countTimer.start(paced ? qCeil(presetSeconds * 1000.0 / speed) : 0);
    setBusy(true);
    return {};
}

void CounterDriver::finishCount()
{
    // The device counts the preset time exactly; only its report comes a little later.
    for (Channel &channel : channels) {
        const double counts = channel.rate->countsBetween(countFrom, countUntil);
        channel.counts = std::max<qint64>(0, qRound64(counts));
    }
    setBusy(false);
}

void CounterDriver::clearCounts()
{
    for (Channel &channel : channels)
        channel.counts = 0;
    // What was counted so far in a running count is cleared as well.
    if (busy)
        countFrom = std::min(now(), countUntil);
}

void CounterDriver::setBusy(bool nowBusy)
{
    if (busy == nowBusy)
        return;
    busy = nowBusy;
    emit raised(busy ? QStringLiteral("_ChangedIsBusy 1") : QStringLiteral("_ChangedIsBusy 0"));
}

double CounterDriver::now() const
{
    return double(clock.nsecsElapsed()) / 1e9;
}
