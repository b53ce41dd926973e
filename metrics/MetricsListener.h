#pragma once

#include "metrics/MetricsLimits.h"

#include <QTcpServer>

// The metrics server's listening socket. The system holds connections for it: a long queue
// (`MetricsLimits::backlog`) for the times the server takes no more, and a connection that has
// sent nothing is handed over only after `MetricsLimits::silentSeconds`, so that a scrape
// that comes among many idle connections is taken first, and every connection taken has had
// time to send its request. Taken connections read at most `MetricsLimits::requestBytes`, as
// the server's clients do.
class MetricsListener : public QTcpServer
{
public:
    explicit MetricsListener(const MetricsLimits &limits, QObject *parent = nullptr);

    bool listenOn(const QHostAddress &address, quint16 port);
    // Whether bytes have come on the connection that its socket has not read yet.
    static bool systemHolds(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const MetricsLimits limits;
};
