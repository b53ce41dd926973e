#include "client/Kovra.h"

#include "client/ClientLogging.h"
#include "client/KeyFile.h"
#include "client/LineLayout.h"
#include "clock/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// A server that holds a small write back until its last one is acknowledged (Nagle's rule)
// would otherwise wait for the system's delayed acknowledgement, 40 ms, whenever a read leaves
// the client nothing to answer (a busy report, say): the answers to the next requests, and
// every measuring cycle behind them, would stretch by that much. No byte on the wire changes.
void acknowledgeAtOnce(const QTcpSocket *socket)
{
#ifdef TCP_QUICKACK
    const int on = 1;
    setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket)
#endif
}

} // namespace

Kovra::Kovra()
    : QObject(nullptr)
    , ip(QStringLiteral("localhost"))
    , port(6057)
    , socket(nullptr)
    , connectArmed(true)
    , authState(AwaitChallenge)
    , skippingLine(false)
    , clock(Clock::system())
{
    // Supervisors may take the client's signals across a queued connection.
    qRegisterMetaType<Kovra *>();
    qRegisterMetaType<SMsg>();
    qRegisterMetaType<Kovra::LinkState>();
}

Kovra::~Kovra()
{
    // Closing the socket would report Disconnected from a half-destroyed client.
    if (socket)
        socket->disconnect(this);
    delete socket;
}

bool Kovra::SetUp(const QString &ip, const QString &port, const QString &name,
                  const QString &keyFile)
{
    this->ip = ip;
    // Out of range is as bad as not a number: wrapping would reach some other service.
    this->port = port.toUShort(nullptr, 10);
    this->name = name;

    QFile file(keyFile + QLatin1String(".key"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problem = QStringLiteral("Cannot open [%1.key]\nTried %2: %3 (a relative name is taken "
                                 "from the working directory)")
                      .arg(keyFile, QFileInfo(file).absoluteFilePath(), file.errorString());
        return false;
    }
    keys = KeyFile::readKeys(file);
    return true;
}

void Kovra::ConnectToKovra()
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        return;
    if (!connectArmed)
        return;
    connectArmed = false;
    // A child, so that a test can watch what its socket reads.
    if (!socket)
        socket = new QTcpSocket(this);
    authState = AwaitChallenge;
    skippingLine = false;
    dropNoted = false;
    connect(socket, &QIODevice::readyRead, this, &Kovra::ReceiveMessageFromKovra,
            Qt::UniqueConnection);
    connect(socket, &QAbstractSocket::disconnected, this, &Kovra::Disconnected);
    watch(socket);
    setLink(LinkState::Connecting);
    socket->connectToHost(ip, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void Kovra::ReConnect()
{
    // Taken out of the client first, so that a ReConnect run from the Disconnected that
    // closing it raises finds no socket and cannot start a second connection.
    if (QTcpSocket *old = std::exchange(socket, nullptr)) {
        // Aborted, not closed: a close waits for unsent bytes to leave, and the old socket
        // would then report its loss only after it has been disconnected from the client.
        pendingReason = QStringLiteral("closed for a new connection");
        old->abort();
        old->disconnect(this);
        // This may run inside one of the old socket's own signals.
        old->deleteLater();
        connectArmed = true;
        ConnectToKovra();
    }
    emit ReConnected();
}

bool Kovra::SendMessage(const QString &sub, const QString &receiver, const QString &command,
                        const QString &params)
{
    return write(LineLayout::message(name, sub, receiver, command, params));
}

void Kovra::SendToSystem(const QString &sub, const QString &text)
{
    write(LineLayout::toSystem(name, sub, text));
}

void Kovra::SendAnswer(const SMsg &msg, const QString &text)
{
    write(LineLayout::answer(msg, text));
}

bool Kovra::takesLines() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState && authState == Ready;
}

bool Kovra::write(const QByteArray &line)
{
    // Until the server has confirmed the login, a line could reach it before the reply to its
    // challenge, which it would take for the reply (a blinking level's alert, say: the login
    // is refused), or before it has let the node in. Such lines are dropped, not kept: the
    // set-up is sent again once logged in, and a blink's alert comes with the next blink.
    if (!takesLines()) {
        if (!std::exchange(dropNoted, true))
            qCDebug(lcConnection).noquote()
                << QStringLiteral("not logged in: dropped '%1', and every further line until "
                                  "the server confirms the login")
                       .arg(QString::fromLatin1(line).trimmed());
        return false;
    }
    socket->write(line);
    // Lines are handed to the system only when the event loop runs, so a long run of sends
    // from one read is first pushed out as far as the system takes it. Aborting throws the
    // unsent bytes away, this line among them.
    if (socket->bytesToWrite() > unsentLimit
        && (socket->flush(), socket->bytesToWrite() > unsentLimit)) {
        Abort(QStringLiteral("server not reading"));
        return false;
    }
    return true;
}

void Kovra::Abort(const QString &reason)
{
    if (!socket || link == LinkState::Lost)
        return;
    pendingReason = reason;
    socket->abort();
    // A socket that was still connecting reports nothing when it is aborted.
    setLink(LinkState::Lost, reason);
}

void Kovra::watch(QTcpSocket *watched)
{
    connect(watched, &QAbstractSocket::connected, this, [this, watched] {
        // The answers of one read leave in one write already: holding it back until the
        // server has acknowledged the last one would only delay the next measurement.
        watched->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        setLink(LinkState::AwaitingChallenge);
    });
    connect(watched, &QAbstractSocket::errorOccurred, this, &Kovra::socketFailed);
    connect(watched, &QAbstractSocket::disconnected, this, &Kovra::socketClosed);
}

void Kovra::setLink(LinkState state, const QString &reason)
{
    // One report per loss, however many ways the socket tells of it.
    if (state == link && state == LinkState::Lost)
        return;
    link = state;
    if (state == LinkState::Connecting)
        pendingReason.clear();
    if (state == LinkState::LoggedIn)
        loggedInAtMs = clock->monotonicMs();
    emit LinkStateChanged(state, reason);
}

void Kovra::socketFailed()
{
    // An old socket on its way out (ReConnect) has nothing more to tell.
    if (!socket)
        return;
    if (pendingReason.isEmpty()) {
        switch (socket->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            pendingReason = QStringLiteral("refused");
            break;
        case QAbstractSocket::HostNotFoundError:
            pendingReason = QStringLiteral("host not found");
            break;
        case QAbstractSocket::SocketTimeoutError:
            pendingReason = QStringLiteral("timed out");
            break;
        case QAbstractSocket::RemoteHostClosedError:
            pendingReason = closeReason();
            break;
        default:
            pendingReason = socket->errorString();
            break;
        }
    }
    // A connection that never came up ends here; one that was up reports disconnected next.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        setLink(LinkState::Lost, pendingReason);
}

void Kovra::socketClosed()
{
    setLink(LinkState::Lost, pendingReason.isEmpty() ? closeReason() : pendingReason);
}

// A server that refuses the key closes the connection at once, either without confirming or
// right after its confirmation, which the client cannot tell from a welcome; so does one that
// has a client of this node name logged in already. One that sent a line after the
// confirmation has taken the login.
QString Kovra::closeReason() const
{
    constexpr qint64 refusalWindowMs = 1000;
    const bool justAfterHandshake
        = (link == LinkState::AwaitingChallenge && authState == AwaitConfirm)
        || (link == LinkState::LoggedIn && linesSinceConfirmation == 0
            && clock->monotonicMs() - loggedInAtMs <= refusalWindowMs);
    return justAfterHandshake ? QStringLiteral("closed right after the handshake: a wrong key, or "
                                               "the node name '%1' already logged in")
                                    .arg(name)
                              : QStringLiteral("closed by the server");
}

QString Kovra::KeyAt(int n) const
{
    return KeyFile::keyAt(keys, n);
}

void Kovra::ReceiveMessageFromKovra()
{
    QTcpSocket *const reading = socket;
    if (!reading)
        return;
    qint64 length = 0;
    switch (authState) {
    case AwaitChallenge: {
        if (!readLine(length))
            return;
        const QByteArray challenge = QByteArray::fromRawData(lineBuffer, int(length));
        bool isNumber = false;
        const int n = KeyFile::challengeNumber(challenge, &isNumber);
        const QByteArray reply = QStringLiteral("%1 %2\n").arg(name, KeyAt(n)).toLatin1();
        authState = AwaitConfirm;
        // The confirmation that comes next is skipped, not counted.
        linesSinceConfirmation = 0;
        reading->write(reply);
        if (!isNumber)
            emit ChallengeNotANumber(QString::fromUtf8(challenge.simplified()));
        // What came with the challenge waits for the server's next data.
        return;
    }
    case AwaitConfirm:
        // The server's first line after the reply only confirms; whatever it says, its
        // arrival ends the handshake, and the lines behind it are messages.
        authState = Ready;
        skippingLine = true;
        emit ConnectionIsReady(this);
        if (socket == reading && link == LinkState::AwaitingChallenge)
            setLink(LinkState::LoggedIn);
        break;
    default:
        break;
    }
    // A slot may have replaced the socket; the old one is no longer read.
    while (socket == reading && readLine(length))
        dispatch(length);
    // The answers to what was read go out together, now, in one write: left to the event
    // loop, they would wait for the socket's next writable wake-up. The bytes are the same.
    // The write carries the acknowledgement of what was read; a read without answers sends
    // it on its own.
    if (socket != reading)
        return;
    if (reading->bytesToWrite() > 0)
        reading->flush();
    else
        acknowledgeAtOnce(reading);
}

// Takes the next complete line (newline excluded from length) into lineBuffer. Lines over
// the limit are dropped as they come, so the socket never buffers much more than one line.
// The size is asked first: looking for a newline scans the whole buffer.
bool Kovra::readLine(qint64 &length)
{
    while (socket->bytesAvailable() >= lineLimit || socket->canReadLine()) {
        const qint64 read = socket->readLine(lineBuffer, sizeof lineBuffer);
        if (read <= 0)
            return false;
        const bool complete = lineBuffer[read - 1] == '\n';
        if (skippingLine || !complete) {
            skippingLine = !complete;
            continue;
        }
        length = read - 1;
        ++linesSinceConfirmation;
        return true;
    }
    return false;
}

// Lines are nearly always plain ASCII, which is widened into the buffer that the previous line
// left, without allocating; anything else goes through the UTF-8 decoder.
void Kovra::decode(int length)
{
    const auto *const bytes = reinterpret_cast<const unsigned char *>(lineBuffer);
    if (std::any_of(bytes, bytes + length, [](unsigned char b) { return b >= 0x80; })) {
        received = QString::fromUtf8(lineBuffer, length);
        return;
    }
    received.resize(length);
    std::transform(lineBuffer, lineBuffer + length, received.data(),
                   [](char b) { return QLatin1Char(b); });
}

void Kovra::dispatch(qint64 length)
{
    const void *zero = std::memchr(lineBuffer, '\0', size_t(length));
    if (zero)
        length = static_cast<const char *>(zero) - lineBuffer;
    // Parse simplifies the text, which covers every byte that counts as whitespace.
    decode(int(length));
    const int kind = message.Parse(received);
    message.cutAtZero = zero != nullptr;
    switch (kind) {
    case SMsg::Ask:
        if (message.code == SMsg::EmitAlertLevel)
            emit AskEmitAlertLevel(message);
        // An error answer is not a request: answering it would answer the answer, and a line
        // whose sender names this node (or another monitor) would then bounce for ever.
        else if (message.command != QLatin1String("Er:"))
            SendAnswer(message, QStringLiteral("Er: Undefined Command"));
        break;
    case SMsg::Ans:
        if (message.code == SMsg::IsBusy)
            emit AnsIsBusy(message);
        else if (message.code == SMsg::GetValue)
            emit AnsGetValue(message);
        else
            emit AnsOther(message);
        break;
    case SMsg::Ev:
        if (message.code == SMsg::ChangedIsBusy)
            emit EvChangedIsBusy(message);
        else if (message.code == SMsg::ChangedValue)
            emit EvChangedValue(message);
        break;
    default:
        break;
    }
}
