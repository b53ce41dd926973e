/*
 * Runs one GET to its end within a bounded wait, and gives a value only for a reply that finished
 * without an error; an empty body still counts as one.
 */
#include "LoopbackHttp.h"

#include "loopback/BoundedWait.h"

#include <QNetworkReply>
#include <QUrl>

std::optional<QByteArray> loopbackGet(QNetworkAccessManager &network, quint16 port,
                                      const QByteArray &pathAndQuery, int timeoutMs)
{
    const QUrl url = QUrl::fromEncoded(
        "http://127.0.0.1:" + QByteArray::number(port) + pathAndQuery, QUrl::StrictMode);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    const bool finished = waitUntil([reply] { return reply->isFinished(); }, timeoutMs);
    // Ends the transfer before the reply is read and released; `finished` keeps its false, so a
    // late reply is not taken for a success.
    if (!finished)
        reply->abort();
    const bool ok = finished && reply->error() == QNetworkReply::NoError;
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return ok ? std::optional(body) : std::nullopt;
}
