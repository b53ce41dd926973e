#include "web/WebView.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "web/ChannelJson.h"
#include "web/EventStream.h"
#include "web/WebHeaders.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>

#include <algorithm>

namespace {

// The page's files in the program's resources, by path.
struct PageFile
{
    const char *path;
    const char *resource;
    const char *contentType;
};

const PageFile pageFiles[] = {
    { "/", ":/web/index.html", "text/html; charset=utf-8" },
    { "/view.js", ":/web/view.js", "text/javascript; charset=utf-8" },
    { "/view.css", ":/web/view.css", "text/css; charset=utf-8" },
    { "/icon.svg", ":/web/icon.svg", "image/svg+xml" },
};

const QByteArray channelsPath = "/api/channels";
const QByteArray eventsPath = "/api/events";

QJsonObject headerJson(const WebHeader &header)
{
    return QJsonObject { { QStringLiteral("title"), header.title },
                         { QStringLiteral("status"), header.status },
                         { QStringLiteral("loggedIn"), header.loggedIn },
                         { QStringLiteral("unacknowledged"), header.unacknowledged },
                         { QStringLiteral("alarms"), header.alarms } };
}

QByteArray eventText(const char *name, const QJsonObject &data)
{
    return QByteArray("event: ") + name
        + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

} // namespace

// The page's resources are compiled into this library, which the linker keeps only when
// they are named; outside any namespace, as Qt's macro declares a global function.
static void initResources()
{
    Q_INIT_RESOURCE(page);
}

WebView::WebView(const QVector<Channel *> &channels, const QVector<ModuleConfig> &modules,
                 Clock *clock, const WebLimits &limits, QObject *parent)
    : QObject(parent)
    , channels(channels)
    , modules(modules)
    , clock(clock)
    , limits(limits)
    , pending(channels.size(), false)
    , sentTaken(channels.size(), 0)
    , frame(new ClockTimer(clock, this))
    , reviewTimer(new ClockTimer(clock, this))
{
    initResources();
    frame->setSingleShot(true);
    frame->setInterval(limits.frameMs);
    reviewTimer->setInterval(1000);
    connect(frame, &ClockTimer::timeout, this, &WebView::sendFrame);
    connect(reviewTimer, &ClockTimer::timeout, this, &WebView::review);
    for (int i = 0; i < channels.size(); ++i) {
        const ChannelState *state = channels.at(i)->state();
        connect(state, &ChannelState::changed, this, [this, i] { changed(i); });
        connect(state, &ChannelState::alarmChanged, this, [this, i] { changed(i); });
    }
}

WebView::~WebView()
{
    for (EventStream *stream : qAsConst(streams))
        stream->disconnect(this);
}

void WebView::setHeader(const WebHeader &next)
{
    header = next;
    headerChanged();
}

QJsonDocument WebView::snapshot() const
{
    QJsonArray list;
    int rows = 0;
    int columns = 0;
    for (int i = 0; i < channels.size(); ++i) {
        QJsonObject channel = ChannelJson::identity(*channels.at(i), modules.at(i));
        const QJsonObject state = ChannelJson::state(*channels.at(i)->state());
        for (auto it = state.begin(); it != state.end(); ++it)
            channel.insert(it.key(), it.value());
        channel.insert(QStringLiteral("index"), i);
        list.append(channel);
        rows = std::max(rows, modules.at(i).cell.row + 1);
        columns = std::max(columns, modules.at(i).cell.column + 1);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("header"), headerJson(header) },
                                       { QStringLiteral("grid"),
                                         QJsonObject { { QStringLiteral("rows"), rows },
                                                       { QStringLiteral("columns"), columns } } },
                                       { QStringLiteral("channels"), list } });
}

qint64 WebView::heldBytes() const
{
    qint64 held = 0;
    for (const EventStream *stream : streams)
        held += stream->heldBytes();
    return held;
}

bool WebView::content(const QByteArray &path, HttpContent *document)
{
    document->fields = WebHeaders::fields();
    if (path == channelsPath) {
        document->contentType = "application/json";
        document->body = snapshot().toJson(QJsonDocument::Compact);
        return true;
    }
    for (const PageFile &file : pageFiles) {
        if (path != file.path)
            continue;
        QFile resource(QLatin1String(file.resource));
        if (!resource.open(QIODevice::ReadOnly))
            return false;
        document->contentType = file.contentType;
        document->body = resource.readAll();
        return true;
    }
    return false;
}

bool WebView::isStream(const QByteArray &path) const
{
    return path == eventsPath;
}

void WebView::takeStream(QTcpSocket *socket)
{
    if (streams.size() >= limits.streams) {
        EventStream *idlest = *std::max_element(
            streams.cbegin(), streams.cend(),
            [](const EventStream *a, const EventStream *b) { return a->idleMs() < b->idleMs(); });
        idlest->drop();
    }
    auto *stream = new EventStream(socket, limits, clock, this);
    connect(stream, &EventStream::finished, this, &WebView::forget);
    streams.append(stream);
    if (!reviewTimer->isActive())
        reviewTimer->start();
    stream->start(eventText("snapshot", snapshot().object()));
}

void WebView::changed(int index)
{
    pending[index] = true;
    if (!frame->isActive())
        frame->start();
}

void WebView::headerChanged()
{
    headerPending = true;
    if (!frame->isActive())
        frame->start();
}

// One event for everything that changed within the frame: a channel that changed ten times
// is sent once, as it is now, with the trace's values taken since the last frame.
void WebView::sendFrame()
{
    QJsonArray changedChannels;
    for (int i = 0; i < channels.size(); ++i) {
        if (!pending.at(i))
            continue;
        pending[i] = false;
        const ChannelState &state = *channels.at(i)->state();
        QJsonObject channel = ChannelJson::state(state, sentTaken.at(i));
        channel.insert(QStringLiteral("index"), i);
        changedChannels.append(channel);
        sentTaken[i] = state.valuesTaken();
    }
    QJsonObject data { { QStringLiteral("channels"), changedChannels } };
    if (headerPending)
        data.insert(QStringLiteral("header"), headerJson(header));
    headerPending = false;
    if (!streams.isEmpty())
        broadcast(eventText("frame", data));
}

void WebView::review()
{
    for (EventStream *stream : QVector<EventStream *>(streams))
        stream->review();
    if (streams.isEmpty()) {
        reviewTimer->stop();
        return;
    }
    if (clock->monotonicMs() - lastSentMs >= limits.heartbeatMs)
        broadcast(eventText("heartbeat", QJsonObject()));
}

void WebView::broadcast(const QByteArray &text)
{
    lastSentMs = clock->monotonicMs();
    // A stream may drop itself on the way.
    for (EventStream *stream : QVector<EventStream *>(streams))
        stream->send(text);
}

void WebView::forget(EventStream *stream)
{
    streams.removeOne(stream);
    stream->deleteLater();
}
