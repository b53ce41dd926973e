/*
 * Composes a titled picture from a finished plot image: the caller first builds the heading text,
 * then has it drawn in a strip above the plot. Sizes are reckoned in logical pixels; only the new
 * image's own size is in device pixels.
 */
#include "trend/TrendPicture.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace TrendPicture {

QString heading(const QString &moduleName, qint64 fromMs, qint64 toMs)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(toMs);
    const QString end
        = from.date() == to.date() ? to.toString(QStringLiteral("HH:mm:ss")) : to.toString(format);
    // The three texts go in with one arg() call, so a "%2" inside a module name is left as it is.
    return QStringLiteral("%1 · %2 – %3").arg(moduleName, from.toString(format), end);
}

QImage headed(const QImage &plot, const QString &heading, const QFont &font)
{
    const qreal ratio = plot.devicePixelRatio();
    const QFontMetrics metrics(font);
    const int margin = metrics.height() / 3;
    const int headingHeight = metrics.height() + 2 * margin;
    // With a font 15 high the strip is 15 + 2 * 5 = 25, which at a pixel ratio of 2 adds 50 rows.
    QImage picture(plot.width(), plot.height() + qRound(headingHeight * ratio),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF line(margin, 0, plot.width() / ratio - 2 * margin, headingHeight);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(heading, Qt::ElideRight, int(line.width())));
    painter.drawImage(QPointF(0, headingHeight), plot);
    painter.end();
    picture.setText(QStringLiteral("Title"), heading);
    return picture;
}

} // namespace TrendPicture
