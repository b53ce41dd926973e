#pragma once

#include "config/ModuleConfig.h"
#include "metrics/HttpRoutes.h"
#include "web/WebLimits.h"

#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVector>

class Channel;
class ClockTimer;
class Clock;
class EventStream;

// What the page's header says: the window's title and status line, in their words.
struct WebHeader
{
    QString title;
    QString status;
    bool loggedIn = false;
    int unacknowledged = 0;
    QString alarms; // the alarm board's summary, the most recent first
};

// The live web view, served by the metrics server beside /metrics: the page ("/", its script
// and style sheet, all from the program's resources), a snapshot of every channel
// ("/api/channels") and Server-Sent Events ("/api/events") that carry, once a frame, the
// channels that changed. It reads the channels, never a view of them, so that it works
// without a window; nothing it serves changes the monitor.
class WebView : public QObject, public HttpRoutes
{
    Q_OBJECT

public:
    // The channels and their modules are the session's, in module order, and outlive the
    // view; its frames and heartbeats run on `clock`.
    WebView(const QVector<Channel *> &channels, const QVector<ModuleConfig> &modules, Clock *clock,
            const WebLimits &limits = WebLimits(), QObject *parent = nullptr);
    ~WebView() override;

    void setHeader(const WebHeader &header);
    // Every channel as it is now, with the header: the body of /api/channels.
    QJsonDocument snapshot() const;

    int streamCount() const { return streams.size(); }
    // What the streams hold together: unsent bytes and unread ones.
    qint64 heldBytes() const;

    bool content(const QByteArray &path, HttpContent *document) override;
    bool isStream(const QByteArray &path) const override;
    void takeStream(QTcpSocket *socket) override;

private:
    void writeSnapshot(QByteArray &text) const;
    void follow();
    void changed(int index);
    void headerChanged();
    void sendFrame();
    void review();
    void broadcast(const QByteArray &text);
    void forget(EventStream *stream);

    const QVector<Channel *> channels;
    const QVector<ModuleConfig> modules;
    Clock *const clock;
    const WebLimits limits;
    WebHeader header;
    QVector<EventStream *> streams;
    // Per channel: changed since the last frame, and its taken count when that was sent.
    QVector<bool> pending;
    QVector<quint64> sentTaken;
    bool headerPending = false;
    QByteArray frameText;
    qint64 lastSentMs = 0;
    ClockTimer *frame;
    ClockTimer *reviewTimer;
};
