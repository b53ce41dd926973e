#include "session/Session.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "client/Kovra.h"
#include "clock/Clock.h"
#include "config/AlarmConfig.h"
#include "config/AlertLevel.h"
#include "config/ConfigKeys.h"
#include "config/ConnectionConfig.h"
#include "config/Conversions.h"
#include "config/HistoryConfig.h"
#include "config/MetricsConfig.h"
#include "config/SupervisionConfig.h"
#include "device/ChannelDriver.h"
#include "device/ChannelRouter.h"
#include "history/ChannelHistory.h"
#include "history/ValueLogSeed.h"
#include "journal/AlarmJournal.h"
#include "journal/AlarmJournalFile.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsStart.h"
#include "session/AlarmBoard.h"
#include "session/ConnectionSupervisor.h"
#include "session/ConnectionWatch.h"
#include "session/SessionMetrics.h"
#include "session/StateWords.h"
#include "session/ValueLog.h"
#include "session/ValueWatch.h"
#include "web/WebView.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

Session::Session(const QString &configFile, QObject *parent)
    : QObject(parent)
    , fileName(configFile)
    , clock(Clock::system())
    , config(std::make_unique<QSettings>(configFile, QSettings::IniFormat))
{
    config->setIniCodec("UTF-8");
}

Session::~Session()
{
    if (alarmBoard)
        alarmBoard->note(AlarmEvent::Kind::MonitorStopped);
    // The drivers and channels point to the client and the level table: they go first.
    qDeleteAll(driverList);
    qDeleteAll(channelList);
}

bool Session::setUp(QString *error)
{
    // A file named on the command line that is not there ends the start before this. The
    // problems are told first, since a default file that is missing explains the key file
    // tried; a key file that cannot be opened is told by the failure itself.
    constexpr bool named = false;
    problems = ConfigReport::problemsOf(fileName, named);
    if (!initKovra(error)) {
        ConfigReport::warn(problems, ConfigKeys::keyFile);
        return false;
    }
    ConfigReport::warn(problems);
    initAlertLevels();
    initChannels();
    noteFindings();
    initHistory();
    ValueLog::start(*config, channelList, this);
    alarmBoard = new AlarmBoard(channelList, clock, readAlarmConfig(*config), this);
    alarmJournal = new AlarmJournal(this);
    connect(alarmBoard, &AlarmBoard::happened, alarmJournal, &AlarmJournal::append);
    AlarmJournalFile::start(*config, alarmJournal, this);
    alarmBoard->restore(*alarmJournal);
    alarmBoard->note(AlarmEvent::Kind::MonitorStarted);
    journalConnection();
    initSupervision();
    metrics = new SessionMetrics(channelList, watch, kovra.get(), clock, this);
    metrics->setAcknowledgeable(!headless);
    metrics->setAlarms(alarmBoard);
    if (MetricsServer *server = startMetricsServer(readMetricsConfig(*config), *metrics, metrics))
        initWebView(server);
    return true;
}

// The web view is served wherever the metrics are, and goes with their server.
void Session::initWebView(MetricsServer *server)
{
    webView = new WebView(channelList, moduleList, clock, WebLimits(), server);
    server->setRoutes(webView);
    const auto tell = [this] {
        webView->setHeader(WebHeader { StateWords::title(*watch, *alarmBoard),
                                       StateWords::status(*watch, *values, *alarmBoard),
                                       watch->loggedIn(), alarmBoard->unacknowledgedCount(),
                                       alarmBoard->summary() });
    };
    connect(watch, &ConnectionWatch::changed, webView, tell);
    connect(watch, &ConnectionWatch::blindTimeChanged, webView, tell);
    connect(alarmBoard, &AlarmBoard::changed, webView, tell);
    connect(values, &ValueWatch::silenceChanged, webView, tell);
    tell();
}

void Session::connectToServer()
{
    kovra->ConnectToKovra();
}

void Session::reconnectNow()
{
    if (supervisor)
        supervisor->retryNow();
    else if (canReconnectNow())
        kovra->ReConnect();
}

bool Session::canReconnectNow() const
{
    return supervisor || kovra->linkState() == Kovra::LinkState::Lost;
}

bool Session::initKovra(QString *error)
{
    const ConnectionConfig connection = readConnectionConfig(*config);
    name = connection.nodeName;
    kovra = std::make_unique<Kovra>();
    kovra->setClock(clock);
    if (kovra->SetUp(connection.ip, connection.port, connection.nodeName, connection.keyFile))
        return true;
    *error = kovra->setUpProblem();
    return false;
}

void Session::initAlertLevels()
{
    levels = std::make_unique<AlertLevelTable>(readAlertLevelTable(*config));
}

// Each driver is wired to the client before anything else: the client connects only after
// all drivers exist, so every driver sees the first ConnectionIsReady. The router learns a
// channel's addresses once it is configured.
void Session::initChannels()
{
    router = new ChannelRouter(kovra.get(), this);
    const QStringList moduleNames = readModuleNames(*config);
    for (int index = 0; index < moduleNames.size(); ++index) {
        auto *channel = new Channel(clock);
        auto *driver = new ChannelDriver(channel);
        driver->setKovra(kovra.get());
        const ModuleConfig module = readModuleConfig(*config, moduleNames.at(index), index);
        driver->configure(module);
        driver->setLevelTable(levels.get());
        router->add(driver);
        channelList.append(channel);
        driverList.append(driver);
        moduleList.append(module);
    }
    // Only a driver that a parent module sets up has its counter reset before the first value.
    QSet<QString> setUp;
    for (const ModuleConfig &module : qAsConst(moduleList)) {
        if (module.isParent)
            setUp.insert(module.driver);
    }
    for (int index = 0; index < driverList.size(); ++index) {
        const ModuleConfig &module = moduleList.at(index);
        driverList.at(index)->setSkipsResetReading(module.skipResetReading
                                                   && setUp.contains(module.driver));
    }
}

// What the check found in each module's section, for the mark on its panel.
void Session::noteFindings()
{
    for (Channel *channel : qAsConst(channelList)) {
        QStringList found;
        for (const ConfigFinding &finding : problems.findings) {
            if (finding.section == channel->moduleName())
                found << (finding.key.isEmpty()
                              ? finding.problem
                              : finding.key + QStringLiteral(": ") + finding.problem);
        }
        channel->setConfigFindings(found);
    }
}

// Each channel keeps its last hours; with a value log they start from what the log kept of
// them, so that a restart loses no history.
void Session::initHistory()
{
    const int hours = HistoryConfig::readHours(*config);
    HistoryMap histories;
    for (Channel *channel : qAsConst(channelList)) {
        channel->state()->keepHistory(hours);
        histories.insert({ channel->moduleName(), channel->chAddress() },
                         channel->state()->keptHistory());
    }
    const QString log
        = Convert::toText(config->value(ConfigKeys::valueLog, ConfigDefaults::valueLog));
    if (log.isEmpty())
        return;
    const SeedReport seeded = seedFromValueLog(log, hours, histories);
    if (seeded.taken > 0)
        qCInfo(lcHistory).noquote()
            << tr("%1 values of the last %2 hours read from the value log %3")
                   .arg(seeded.taken)
                   .arg(hours)
                   .arg(log);
}

// Watching starts before the first attempt, so that its state is shown from the start. The
// supervisor sees each change before the watch, which then knows whether a retry is coming.
void Session::initSupervision()
{
    const SupervisionConfig supervision = readSupervisionConfig(*config);
    if (supervision.reconnectIntervalMs > 0)
        supervisor
            = new ConnectionSupervisor(kovra.get(), supervision.reconnectIntervalMs, clock, this);
    // A connection that brings values is a good one: the wait starts over after it.
    if (supervisor) {
        for (const Channel *channel : qAsConst(channelList))
            connect(channel->state(), &ChannelState::taken, supervisor,
                    &ConnectionSupervisor::valueArrived);
    }
    watch = new ConnectionWatch(kovra.get(), name, supervisor, clock, this);
    values = new ValueWatch(driverList, supervision, clock, this);
    const auto tell = [this] { values->setConnection(watch->loggedIn(), watch->word()); };
    connect(watch, &ConnectionWatch::changed, this, tell);
    tell();
}

// A loss of the logged-in connection and the next login after it are journal rows.
void Session::journalConnection()
{
    connect(kovra.get(), &Kovra::LinkStateChanged, alarmBoard,
            [board = alarmBoard, wasLost = false, wasIn = false](Kovra::LinkState state) mutable {
                const bool in = state == Kovra::LinkState::LoggedIn;
                if (in && wasLost)
                    board->note(AlarmEvent::Kind::ConnectionRestored);
                if (in)
                    wasLost = false;
                if (wasIn && !in && !wasLost) {
                    board->note(AlarmEvent::Kind::ConnectionLost);
                    wasLost = true;
                }
                wasIn = in;
            });
}
