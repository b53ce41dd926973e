#pragma once

#include "config/ModuleConfig.h"
#include "session/ConfigReport.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class AlarmBoard;
class AlarmJournal;
class Clock;
class Channel;
class ChannelDriver;
class ChannelRouter;
class ConnectionSupervisor;
class ConnectionWatch;
class Kovra;
class MetricsServer;
class SessionMetrics;
class QSettings;
class ValueWatch;
class WebView;
struct AlertLevelTable;

// The monitor without its window: the configuration, the client and its supervision, one
// channel per module with the driver of its measuring cycle, the routing of received lines to
// the drivers, the watch over the values' ages, the value log, the alarms and their journal
// and file, and the metrics. No widget is made here: a window shows the channels as panels.
class Session : public QObject
{
    Q_OBJECT

public:
    explicit Session(const QString &configFile, QObject *parent = nullptr);
    ~Session() override;

    // The clock that every age, wait and time of the session reads: the system's, unless a
    // test sets its own before setUp.
    void setClock(Clock *timeSource) { clock = timeSource; }
    // A monitor without a window (pelun --headless), before setUp: no one acknowledges its
    // alarms, so its metrics serve none as unacknowledged.
    void setHeadless(bool withoutWindow) { headless = withoutWindow; }
    Clock *timeSource() const { return clock; }

    // Reads the key file and builds everything else; false, with the reason in `error`, when
    // the key file cannot be opened (nothing else is built then).
    bool setUp(QString *error);
    // The first connection attempt: every driver is wired by now, so each one sees the first
    // ConnectionIsReady.
    void connectToServer();
    // A new connection at once, on the operator's word: the next attempt of the supervision,
    // or, without it, an attempt after a loss.
    void reconnectNow();
    bool canReconnectNow() const;

    const QSettings &settings() const { return *config; }
    Kovra *client() const { return kovra.get(); }
    const QString &nodeName() const { return name; }
    const AlertLevelTable &alertLevels() const { return *levels; }
    // The channels and their drivers in module order, and what the configuration says of each
    // module. They belong to the session; a window's panels are views of them.
    const QVector<Channel *> &channels() const { return channelList; }
    const QVector<ChannelDriver *> &drivers() const { return driverList; }
    const QVector<ModuleConfig> &modules() const { return moduleList; }
    const ConnectionWatch *connection() const { return watch; }
    // What the check finds in the configuration; each was a warning at the start.
    const ConfigProblems &configProblems() const { return problems; }
    AlarmBoard *alarms() const { return alarmBoard; }
    const ValueWatch *valueWatch() const { return values; }
    // The live web view, served with the metrics; null without them.
    const WebView *web() const { return webView; }
    AlarmJournal *journal() const { return alarmJournal; }

private:
    bool initKovra(QString *error);
    void initAlertLevels();
    void journalConnection();
    void initChannels();
    void noteFindings();
    void initSupervision();
    void initHistory();
    void initWebView(MetricsServer *server);

    const QString fileName;
    Clock *clock;
    bool headless = false;
    std::unique_ptr<QSettings> config;
    ConfigProblems problems;
    // Channels and drivers hold plain pointers to the client and the level table, so the
    // destructor removes them before these go.
    std::unique_ptr<Kovra> kovra;
    std::unique_ptr<AlertLevelTable> levels;
    QString name;
    QVector<Channel *> channelList;
    QVector<ChannelDriver *> driverList;
    QVector<ModuleConfig> moduleList;
    ChannelRouter *router = nullptr;
    ConnectionSupervisor *supervisor = nullptr;
    ConnectionWatch *watch = nullptr;
    ValueWatch *values = nullptr;
    AlarmBoard *alarmBoard = nullptr;
    AlarmJournal *alarmJournal = nullptr;
    SessionMetrics *metrics = nullptr;
    WebView *webView = nullptr;
};
