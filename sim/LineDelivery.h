#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

class QTcpSocket;

// Writes to one client's socket, shaped by the faults: at once or after a delay (order kept),
// whole or one byte per write. A close waits its turn behind what was written before it.
class LineDelivery : public QObject
{
    Q_OBJECT

public:
    LineDelivery(QTcpSocket *socket, bool byteByByte, int delayMs, QObject *parent = nullptr);

    void write(const QByteArray &bytes);
    void closeAfterWrites();

private:
    struct Pending
    {
        qint64 due;
        QByteArray bytes;
        bool close;
    };

    void enqueue(Pending pending);
    void sendDue();
    void send(const Pending &pending);

    QTcpSocket *socket;
    bool byteByByte;
    int delayMs;
    QElapsedTimer clock;
    QTimer timer;
    std::deque<Pending> queue;
};
