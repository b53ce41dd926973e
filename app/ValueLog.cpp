/*
 * Turns each value that a panel takes into one CSV line. start() makes a log only when the
 * settings name a path, and has watch() connect each panel. From then on the ChannelState::taken
 * signal runs append(), which hands the fields to CsvLog.
 */
#include "ValueLog.h"

#include "ChannelState.h"
#include "ConfigKeys.h"
#include "Conversions.h"
#include "PanelStatus.h"
#include "aIC.h"

#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(lcLog, "pelun.log")

} // namespace

ValueLog *ValueLog::start(const QSettings &settings, const QVector<aIC *> &panels, QObject *parent)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::valueLog, ConfigDefaults::valueLog));
    if (path.isEmpty())
        return nullptr;
    auto *log = new ValueLog(path, parent);
    for (const aIC *panel : panels)
        log->watch(panel);
    return log;
}

ValueLog::ValueLog(const QString &path, QObject *parent)
    : QObject(parent)
    , log(path, TakenValue::channelCsvHeader(), lcLog,
          tr("Value log %1 cannot be written (%2); logging stops"))
{
}

void ValueLog::watch(const aIC *panel)
{
    // Name and address are copied into the lambda, so each line carries what the panel reported
    // when watching began.
    const PanelStatus status = panel->status();
    connect(panel->channel(), &ChannelState::taken, this,
            [this, name = status.moduleName, address = status.chAddress](const TakenValue &value) {
                append(name, address, value);
            });
}

void ValueLog::append(const QString &moduleName, const QString &chAddress, const TakenValue &value)
{
    // Once writing has ended, no more fields are built for values that would go nowhere.
    if (!log.isWriting())
        return;
    log.append(value.channelCsvFields(moduleName, chAddress));
}
