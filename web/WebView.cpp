#include "web/WebView.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "clock/ClockTimer.h"
#include "web/ChannelJson.h"
#include "web/EventStream.h"
#include "web/JsonWriter.h"
#include "web/WebHeaders.h"

#include <QFile>
#include <QJsonDocument>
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

// A frame of a hundred changed channels with their last values; the buffer grows past it
// once if it must, and is kept.
constexpr int frameReserve = 64 * 1024;

void writeHeader(JsonWriter &json, const WebHeader &header)
{
    json.beginObject();
    json.key("alarms");
    json.value(header.alarms);
    json.key("loggedIn");
    json.value(header.loggedIn);
    json.key("status");
    json.value(header.status);
    json.key("title");
    json.value(header.title);
    json.key("unacknowledged");
    json.value(header.unacknowledged);
    json.endObject();
}

// An event's text up to its data, which the caller writes, and its end.
void beginEvent(QByteArray &text, const char *name)
{
    text += "event: ";
    text += name;
    text += "\ndata: ";
}

void endEvent(QByteArray &text)
{
    text += "\n\n";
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
    frameText.reserve(frameReserve);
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
    QByteArray text;
    writeSnapshot(text);
    return QJsonDocument::fromJson(text);
}

void WebView::writeSnapshot(QByteArray &text) const
{
    int rows = 0;
    int columns = 0;
    for (const ModuleConfig &module : modules) {
        rows = std::max(rows, module.cell.row + 1);
        columns = std::max(columns, module.cell.column + 1);
    }
    JsonWriter json(text);
    json.beginObject();
    json.key("channels");
    json.beginArray();
    for (int i = 0; i < channels.size(); ++i)
        ChannelJson::write(json, *channels.at(i), i, &modules.at(i));
    json.endArray();
    json.key("grid");
    json.beginObject();
    json.key("columns");
    json.value(columns);
    json.key("rows");
    json.value(rows);
    json.endObject();
    json.key("header");
    writeHeader(json, header);
    json.endObject();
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
        document->body.clear();
        writeSnapshot(document->body);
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
    if (streams.isEmpty())
        follow();
    auto *stream = new EventStream(socket, limits, clock, this);
    connect(stream, &EventStream::finished, this, &WebView::forget);
    streams.append(stream);
    if (!reviewTimer->isActive())
        reviewTimer->start();
    QByteArray first = "retry: " + QByteArray::number(limits.retryMs) + '\n';
    beginEvent(first, "snapshot");
    writeSnapshot(first);
    endEvent(first);
    stream->start(first);
}

// With no stream open, the changes are not followed at all; the first stream starts from a
// snapshot, and its frames from what that snapshot held.
void WebView::follow()
{
    for (int i = 0; i < channels.size(); ++i) {
        pending[i] = false;
        sentTaken[i] = channels.at(i)->state()->valuesTaken();
    }
    headerPending = false;
    frame->stop();
}

void WebView::changed(int index)
{
    if (streams.isEmpty())
        return;
    pending[index] = true;
    if (!frame->isActive())
        frame->start();
}

void WebView::headerChanged()
{
    if (streams.isEmpty())
        return;
    headerPending = true;
    if (!frame->isActive())
        frame->start();
}

// One event for everything that changed within the frame: a channel that changed ten times
// is sent once, as it is now, with the trace's values taken since the last frame. It is
// written once into a buffer kept from frame to frame and handed to every stream as the same
// shared bytes; a stream's socket lets go of them once written, before the next frame.
void WebView::sendFrame()
{
    if (streams.isEmpty())
        return;
    frameText.resize(0);
    beginEvent(frameText, "frame");
    JsonWriter json(frameText);
    json.beginObject();
    json.key("channels");
    json.beginArray();
    for (int i = 0; i < channels.size(); ++i) {
        if (!pending.at(i))
            continue;
        pending[i] = false;
        ChannelJson::write(json, *channels.at(i), i, nullptr, sentTaken.at(i));
        sentTaken[i] = channels.at(i)->state()->valuesTaken();
    }
    json.endArray();
    if (headerPending) {
        json.key("header");
        writeHeader(json, header);
    }
    headerPending = false;
    json.endObject();
    endEvent(frameText);
    broadcast(frameText);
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
        broadcast(QByteArrayLiteral("event: heartbeat\ndata: {}\n\n"));
}

void WebView::broadcast(const QByteArray &text)
{
    lastSentMs = clock->monotonicMs();
    // A stream may drop itself on the way; the list is copied only then.
    const QVector<EventStream *> receivers = streams;
    for (EventStream *stream : receivers)
        stream->send(text);
}

void WebView::forget(EventStream *stream)
{
    streams.removeOne(stream);
    stream->deleteLater();
}
