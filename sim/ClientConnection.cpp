#include "ClientConnection.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Received text ends at a zero byte, as the monitor's client reads it.
QString decoded(const QByteArray &line)
{
    const int zero = line.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? line : line.left(zero));
}

} // namespace

ClientConnection::ClientConnection(QTcpSocket *socket, int challenge, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , challengeNumber(challenge)
    , peerAddress(socket->peerAddress().toString() + QLatin1Char(':')
                  + QString::number(socket->peerPort()))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &ClientConnection::readArrived);
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
    writeLine(QByteArray::number(challenge) + '\n');
}

void ClientConnection::writeLine(const QByteArray &line)
{
    if (state != State::Closing && socket->state() == QAbstractSocket::ConnectedState)
        socket->write(line);
}

void ClientConnection::accept(const QString &name)
{
    clientName = name;
    state = State::Accepted;
    writeLine("Welcome " + name.toUtf8() + '\n');
}

void ClientConnection::refuse()
{
    state = State::Closing;
    socket->disconnectFromHost();
}

void ClientConnection::readArrived()
{
    const LineSplitter::Pieces pieces = splitter.feed(socket->readAll());
    for (int i = 0; i < pieces.overlong; ++i)
        emit overlongDropped(this);
    for (const QByteArray &line : pieces.lines) {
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
    const QString reply = decoded(line).simplified();
    const int blank = reply.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? reply : reply.left(blank);
    const QString key = blank < 0 ? QString() : reply.mid(blank + 1);
    // The receiver decides at once: accept or refuse, before the next line is read.
    emit replied(this, name, key);
    if (state == State::AwaitReply)
        refuse();
}
