/*
 * Talks to a server in lines ended by a newline, with bounded waits on the socket's state or on a
 * whole line. login() runs connectTo(), readLine() and send() in turn; it and skipTo() give up on
 * the null array that readLine() returns for no line.
 */
#include "LineClient.h"

#include "client/KeyFile.h"
#include "loopback/BoundedWait.h"

#include <QElapsedTimer>
#include <QHostAddress>

bool LineClient::connectTo(quint16 port, int timeoutMs)
{
    tcp.connectToHost(QHostAddress::LocalHost, port);
    return waitUntil([this] { return tcp.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

bool LineClient::login(quint16 port, const QString &name, const QStringList &keys)
{
    if (!connectTo(port))
        return false;
    const QByteArray challenge = readLine();
    if (challenge.isNull())
        return false;
    const QString key = KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge));
    send(name.toUtf8() + ' ' + key.toUtf8());
    return readLine() == "Welcome " + name.toUtf8();
}

QByteArray LineClient::readLine(int timeoutMs)
{
    // A closed connection brings no more lines: waiting on would only take the whole time.
    waitUntil(
        [this] { return tcp.canReadLine() || tcp.state() == QAbstractSocket::UnconnectedState; },
        timeoutMs);
    // Whole lines that came before a close are still handed out, one per call; an unfinished one
    // yields null.
    if (!tcp.canReadLine())
        return QByteArray();
    QByteArray line = tcp.readLine();
    // A blank line becomes empty but not null, so callers can tell it from a timeout.
    line.chop(1);
    return line;
}

bool LineClient::skipTo(const QByteArray &line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(timeoutMs)) {
        // Each read gets what is left of the total: with 5000 ms allowed and 4200 gone, 800. The
        // floor of 1 ms covers time running out since the loop's check.
        const QByteArray next = readLine(int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
        if (next == line)
            return true;
        if (next.isNull())
            return false;
    }
    return false;
}

void LineClient::send(const QByteArray &line)
{
    sendRaw(line + '\n');
}

void LineClient::sendRaw(const QByteArray &bytes)
{
    tcp.write(bytes);
    tcp.flush();
}

bool LineClient::waitForClosed(int timeoutMs)
{
    return waitUntil([this] { return tcp.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}
