#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class ChannelDriver;
class Kovra;
class SMsg;

// Takes the client's busy reports, value answers and other answers and hands each to the
// drivers whose driver node or channel address sent it, found in one look-up, in the order
// the drivers were added. Every other driver would only have turned the line away, so a line
// costs the same with 400 channels as with one. The drivers still check the sender
// themselves.
class ChannelRouter : public QObject
{
    Q_OBJECT

public:
    explicit ChannelRouter(Kovra *kovra, QObject *parent = nullptr);

    // A configured channel's driver; it must outlive the router.
    void add(ChannelDriver *driver);

private:
    using Drivers = QVector<ChannelDriver *>;

    void busyReported(const SMsg &msg);
    void valueAnswered(const SMsg &msg);
    void otherAnswered(const SMsg &msg);

    QHash<QString, Drivers> byDriver;
    QHash<QString, Drivers> byChannel;
    // Both addresses of each channel, once, for the answers that either may concern.
    QHash<QString, Drivers> byEither;
};
