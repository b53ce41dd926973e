#include "Kovra.h"

#include "KeyFile.h"
#include "LineLayout.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

Kovra::Kovra()
    : QObject(nullptr)
    , ip(QStringLiteral("localhost"))
    , port(6057)
    , socket(nullptr)
    , connectArmed(true)
    , authState(AwaitChallenge)
    , skippingLine(false)
{
    // Supervisors may take the client's signals across a queued connection.
    qRegisterMetaType<Kovra *>();
    qRegisterMetaType<SMsg>();
}

Kovra::~Kovra()
{
    // Closing the socket would report Disconnected from a half-destroyed client.
    if (socket)
        socket->disconnect(this);
    delete socket;
}

void Kovra::SetUp(const QString &ip, const QString &port, const QString &name,
                  const QString &keyFile)
{
    this->ip = ip;
    // Out of range is as bad as not a number: wrapping would reach some other service.
    this->port = port.toUShort(nullptr, 10);
    this->name = name;

    QFile file(keyFile + QLatin1String(".key"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << QStringLiteral("Cannot open [%1.key]").arg(keyFile);
        qDebug().noquote() << QStringLiteral("Tried %1: %2 (a relative name is taken from the "
                                             "working directory)")
                                  .arg(QFileInfo(file).absoluteFilePath(), file.errorString());
        std::exit(1);
    }
    keys = KeyFile::readKeys(file);
}

void Kovra::ConnectToKovra()
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        return;
    if (!connectArmed)
        return;
    connectArmed = false;
    if (!socket)
        socket = new QTcpSocket();
    authState = AwaitChallenge;
    skippingLine = false;
    connect(socket, &QIODevice::readyRead, this, &Kovra::ReceiveMessageFromKovra,
            Qt::UniqueConnection);
    connect(socket, &QAbstractSocket::disconnected, this, &Kovra::Disconnected);
    socket->connectToHost(ip, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void Kovra::ReConnect()
{
    // Taken out of the client first, so that a ReConnect run from the Disconnected that
    // closing it raises finds no socket and cannot start a second connection.
    if (QTcpSocket *old = std::exchange(socket, nullptr)) {
        old->disconnectFromHost();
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
    write(LineLayout::message(name, sub, receiver, command, params));
    return true;
}

void Kovra::SendToSystem(const QString &sub, const QString &text)
{
    write(LineLayout::toSystem(name, sub, text));
}

void Kovra::SendAnswer(const SMsg &msg, const QString &text)
{
    write(LineLayout::answer(msg, text));
}

void Kovra::write(const QByteArray &line)
{
    if (socket && socket->isOpen())
        socket->write(line);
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
        const int n = KeyFile::challengeNumber(QByteArray::fromRawData(lineBuffer, int(length)));
        const QByteArray reply = QStringLiteral("%1 %2\n").arg(name, KeyAt(n)).toLatin1();
        authState = AwaitConfirm;
        reading->write(reply);
        // What came with the challenge waits for the server's next data.
        return;
    }
    case AwaitConfirm:
        // The server's first line after the reply only confirms; whatever it says, its
        // arrival ends the handshake, and the lines behind it are messages.
        authState = Ready;
        skippingLine = true;
        emit ConnectionIsReady(this);
        break;
    default:
        break;
    }
    // A slot may have replaced the socket; the old one is no longer read.
    while (socket == reading && readLine(length))
        dispatch(length);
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
    switch (message.Parse(received)) {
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
