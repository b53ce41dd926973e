#pragma once

#include "FreePort.h"

#include <QByteArray>
#include <QNetworkAccessManager>

#include <optional>

// The body of a GET of `pathAndQuery` on 127.0.0.1:`port`, waiting at most `timeoutMs` in
// the event loop; none when it failed or took too long. `network` must use no proxy.
std::optional<QByteArray> loopbackGet(QNetworkAccessManager &network, quint16 port,
                                      const QByteArray &pathAndQuery, int timeoutMs);
