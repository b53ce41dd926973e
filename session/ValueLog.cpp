/*
 * Turns each value a channel takes into one line of a CSV file. start() reads the path from the
 * settings and subscribes the new log to every channel; from then on the channels' taken signals
 * drive append().
 */
#include "session/ValueLog.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(lcLog, "pelun.log")

} // namespace

ValueLog *ValueLog::start(const QSettings &settings, const QVector<Channel *> &channels,
                          QObject *parent)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::valueLog, ConfigDefaults::valueLog));
    // An empty path means no log, so callers must expect null.
    if (path.isEmpty())
        return nullptr;
    auto *log = new ValueLog(path, parent);
    for (const Channel *channel : channels)
        log->watch(channel);
    return log;
}

ValueLog::ValueLog(const QString &path, QObject *parent)
    : QObject(parent)
    , log(path, TakenValue::channelCsvHeader(), lcLog,
          tr("Value log %1 cannot be written (%2); logging stops"))
{
}

void ValueLog::watch(const Channel *channel)
{
    // Name and address are copied at subscription, so the lambda does not need the channel itself
    // later.
    connect(channel->state(), &ChannelState::taken, this,
            [this, name = channel->moduleName(), address = channel->chAddress()](
                const TakenValue &value) { append(name, address, value); });
}

void ValueLog::append(const QString &moduleName, const QString &chAddress, const TakenValue &value)
{
    // Once writing has ended, the fields are not even built.
    if (!log.isWriting())
        return;
    log.append(value.channelCsvFields(moduleName, chAddress));
}
