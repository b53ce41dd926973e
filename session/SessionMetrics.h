#pragma once

#include "client/Kovra.h"
#include "clock/Clock.h"
#include "metrics/MetricsSource.h"

#include <QObject>
#include <QVector>

class ConnectionWatch;
class AlarmBoard;
class Channel;

// The session's channels and connection as Prometheus reads them, asked at each scrape: what
// each channel's state holds at that moment, its counters as they stand, and the
// connection's state with the losses counted since the start.
class SessionMetrics : public QObject, public MetricsSource
{
    Q_OBJECT

public:
    // The channels and the watch are the session's and outlive this.
    SessionMetrics(const QVector<Channel *> &channels, const ConnectionWatch *watch, Kovra *kovra,
                   Clock *clock = Clock::system(), QObject *parent = nullptr);

    ProcessMetrics process() const override;
    // Without a window no one acknowledges: the unacknowledged alarms are not served.
    void setAcknowledgeable(bool canAcknowledge) { acknowledgeable = canAcknowledge; }
    // Whose flood and raised alarms the metrics tell; none: never a flood, nothing raised.
    void setAlarms(const AlarmBoard *board) { alarms = board; }
    int channelCount() const override { return channels.size(); }
    ChannelMetrics channel(int index) const override;

private:
    const QVector<Channel *> channels;
    const ConnectionWatch *watch;
    Clock *const clock;
    quint64 losses = 0;
    bool acknowledgeable = true;
    const AlarmBoard *alarms = nullptr;
};
