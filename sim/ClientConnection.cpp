/*
 * Plays the server's end of one client connection, with faults made on purpose. The constructor
 * sends the challenge, the first complete line that comes back is split into name and key, and the
 * receiver of replied() has to call accept() within that signal or the client is refused. After
 * that, incoming lines leave through lineReceived(), while lines given to writeLine() pass the
 * drop, the mid-line close and the slipped-in bytes in this order before they reach the delivery.
 * Bursts and the flood run on timers and go to the delivery directly, so they do not count as
 * lines sent.
 */
#include "sim/ClientConnection.h"

#include "client/SMsg.h"
#include "sim/FaultLines.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Received text ends at a zero byte, as the monitor's client reads it.
QString decoded(const QByteArray &line)
{
    const int zero = line.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? line : line.left(zero));
}

// The flood of unknown commands: a few hundred kilobytes every few milliseconds, and never
// more in all than this, however long the client keeps reading.
constexpr int floodLinesPerTick = 64;
constexpr int floodTickMs = 5;
constexpr qint64 floodLimitBytes = 256LL * 1024 * 1024;

} // namespace

// The random generator is seeded with the challenge, so the same challenge gives the same sequence
// for the garbage.
ClientConnection::ClientConnection(QTcpSocket *socket, int challenge, const FaultPlan &faults,
                                   const QStringList &channels, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , challengeNumber(challenge)
    , peerAddress(socket->peerAddress().toString() + QLatin1Char(':')
                  + QString::number(socket->peerPort()))
    , faults(faults)
    , channels(channels)
    , delivery(socket, faults.byteByByte, faults.delayMs, this)
    , random(quint32(challenge))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &ClientConnection::readArrived);
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
    connect(&burstTimer, &QTimer::timeout, this, &ClientConnection::sendBurst);
    connect(&floodTimer, &QTimer::timeout, this, &ClientConnection::sendFlood);
    // The state is still AwaitReply here, so the challenge is neither counted nor dropped.
    writeLine(QByteArray::number(challenge) + '\n');
}

void ClientConnection::writeLine(const QByteArray &line)
{
    // A line for a closing or lost connection is discarded without a signal.
    if (state == State::Closing || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (state != State::Accepted) {
        delivery.write(line);
        return;
    }
    // A dropped line is not counted, so the faults that go by line number see only the lines that
    // got past this point.
    if (dropped(line))
        return;
    ++linesSent;
    if (faults.closeMidLineAfter > 0 && linesSent > faults.closeMidLineAfter) {
        closeMidLine(line);
        return;
    }
    delivery.write(line);
    slipInAfter(linesSent);
}

void ClientConnection::accept(const QString &name)
{
    clientName = name;
    state = State::Accepted;
    if (faults.noConfirm)
        emit faultMade(this, QStringLiteral("no welcome"));
    else
        writeLine("Welcome " + name.toUtf8() + '\n');
    if (faults.burstSize > 0 && !channels.isEmpty())
        burstTimer.start(faults.burstAfterMs);
    if (faults.noRead)
        stopReading();
}

// What the client sends stays in the system's buffers, which fill up: the client can then
// no longer write. Its close is seen only when a write to it fails.
void ClientConnection::stopReading()
{
    disconnect(socket, &QTcpSocket::readyRead, this, &ClientConnection::readArrived);
    // The size must not be 0, which means an unlimited buffer to Qt. Nothing empties the buffer
    // any more, so it stays full once a byte is in it.
    socket->setReadBufferSize(1);
    emit faultMade(this, QStringLiteral("not reading"));
    floodTimer.start(floodTickMs);
}

void ClientConnection::sendFlood()
{
    if (state != State::Accepted || socket->state() != QAbstractSocket::ConnectedState
        || flooded >= floodLimitBytes) {
        floodTimer.stop();
        return;
    }
    // The client reads what it is sent; only its answers are to pile up.
    if (socket->bytesToWrite() > 0)
        return;
    QByteArray lines;
    for (int i = 0; i < floodLinesPerTick; ++i)
        lines += FaultLines::unknownCommand(clientName, i);
    flooded += lines.size();
    delivery.write(lines);
}

void ClientConnection::refuse()
{
    // The state changes first, so that readArrived() stops at its next line and writeLine() takes
    // nothing more.
    state = State::Closing;
    burstTimer.stop();
    floodTimer.stop();
    socket->disconnectFromHost();
}

bool ClientConnection::dropped(const QByteArray &line)
{
    if (faults.dropCommand.isEmpty())
        return false;
    SMsg msg;
    QString text = decoded(line);
    msg.Parse(text);
    // The count rises only for lines with the chosen command, and just one of them is dropped:
    // with dropOccurrence at 2 the first passes, the second is dropped and the third passes again.
    if (msg.command != faults.dropCommand || ++dropCandidates != faults.dropOccurrence)
        return false;
    emit faultMade(this, QStringLiteral("dropped ") + msg.line);
    return true;
}

void ClientConnection::closeMidLine(const QByteArray &line)
{
    emit faultMade(this, QStringLiteral("closing mid-line"));
    // Half the size, rounded down, leaves out the newline: of 11 bytes the first 5 are sent. The
    // close is asked for after this write, and the state is set last.
    delivery.write(line.left(line.size() / 2));
    delivery.closeAfterWrites();
    state = State::Closing;
    burstTimer.stop();
}

void ClientConnection::slipInAfter(int lineNumber)
{
    const auto due = [lineNumber](int every) { return every > 0 && lineNumber % every == 0; };
    if (due(faults.garbageEvery))
        slipIn(QStringLiteral("garbage"), FaultLines::garbage(random));
    if (due(faults.zeroBytesEvery))
        slipIn(QStringLiteral("zero bytes"),
               FaultLines::zeroBytes(channel(slippedIn), clientName, slippedIn));
    if (due(faults.overlongEvery))
        slipIn(QStringLiteral("overlong line"),
               FaultLines::overlong(channel(slippedIn), clientName));
}

void ClientConnection::slipIn(const QString &what, const QByteArray &bytes)
{
    // The callers have built their bytes with the old count by now, so the first slip-in uses
    // number 0.
    ++slippedIn;
    delivery.write(bytes);
    emit faultMade(this, what);
}

void ClientConnection::sendBurst()
{
    // The first wait was burstAfterMs; from here on the timer runs at burstEveryMs.
    burstTimer.start(faults.burstEveryMs);
    if (state != State::Accepted)
        return;
    QByteArray burst;
    for (int k = 0; k < faults.burstSize; ++k)
        burst += FaultLines::burstLine(channels, clientName, k, faults.burstSize);
    delivery.write(burst);
    emit faultMade(this, QStringLiteral("burst of %1 lines").arg(faults.burstSize));
}

QString ClientConnection::channel(int n) const
{
    // The number wraps around the list: with two channels, 3 gives the second one. The fixed
    // address serves an empty list.
    return channels.isEmpty() ? QStringLiteral("Sim.0") : channels.at(n % channels.size());
}

void ClientConnection::readArrived()
{
    // A read may end within a line, so the splitter is a member that lives across reads. Overlong
    // lines are reported before the complete ones of the same read.
    const LineSplitter::Pieces pieces = splitter.feed(socket->readAll());
    for (int i = 0; i < pieces.overlong; ++i)
        emit overlongDropped(this);
    for (const QByteArray &line : pieces.lines) {
        // Handling one line can close the connection, so the state is checked again before each.
        if (state == State::Closing)
            return;
        takeLine(line);
    }
}

void ClientConnection::takeLine(const QByteArray &line)
{
    if (state == State::Accepted) {
        emit lineReceived(this, line, decoded(line));
        return;
    }
    // Outer blanks go and inner runs shrink to one: "  bob   a  b " gives the name "bob" and the
    // key "a b". Without a blank the key is empty.
    const QString reply = decoded(line).simplified();
    const int blank = reply.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? reply : reply.left(blank);
    const QString key = blank < 0 ? QString() : reply.mid(blank + 1);
    // The receiver decides at once: accept or refuse, before the next line is read.
    emit replied(this, name, key);
    // Still waiting means that the receiver did not accept. If it called refuse() itself, the
    // state is Closing and nothing is left to do.
    if (state == State::AwaitReply)
        refuse();
}
