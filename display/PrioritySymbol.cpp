#include "display/PrioritySymbol.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPolygonF>

namespace {

// Fill colours that keep the usual order of urgency; the shapes carry the meaning.
QColor fillOf(int priority)
{
    switch (priority) {
    case 1:
        return QColor(220, 0, 0);
    case 2:
        return QColor(255, 140, 0);
    case 3:
        return QColor(255, 220, 0);
    default:
        return QColor(80, 160, 255);
    }
}

QPainterPath shapeOf(int priority, const QRectF &box)
{
    QPainterPath path;
    const QPointF c = box.center();
    const double r = box.width() / 2.0;
    switch (priority) {
    case 1:
        path.addPolygon(
            QPolygonF({ QPointF(c.x(), box.top()), box.bottomRight(), box.bottomLeft() }));
        path.closeSubpath();
        break;
    case 2:
        path.addPolygon(QPolygonF({ QPointF(c.x(), box.top()), QPointF(box.right(), c.y()),
                                    QPointF(c.x(), box.bottom()), QPointF(box.left(), c.y()) }));
        path.closeSubpath();
        break;
    case 3:
        path.addRect(box.adjusted(r * 0.12, r * 0.12, -r * 0.12, -r * 0.12));
        break;
    default:
        path.addEllipse(box);
        break;
    }
    return path;
}

} // namespace

namespace PrioritySymbol {

void draw(QPainter &painter, const QRectF &box, int priority)
{
    if (priority < 1 || priority > 4)
        return;
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, std::max(1.0, side / 16.0)));
    painter.setBrush(fillOf(priority));
    const QRectF inside = square.adjusted(side / 32.0, side / 32.0, -side / 32.0, -side / 32.0);
    painter.drawPath(shapeOf(priority, inside));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, int(side * (priority == 1 ? 0.45 : 0.55))));
    painter.setFont(font);
    // The triangle's room is in its lower part.
    const QRectF text = priority == 1 ? square.adjusted(0, side * 0.3, 0, 0) : square;
    // The dark red takes a light number, the light fills a dark one.
    painter.setPen(priority == 1 ? Qt::white : Qt::black);
    painter.drawText(text, Qt::AlignCenter, QString::number(priority));
    painter.restore();
}

QPixmap pixmap(int priority, int side)
{
    // Drawn once for each priority and size: the panels' marks and the summary's cells, each
    // painted again and again, show the same few.
    const QString key = QStringLiteral("pelun.priority.%1.%2").arg(priority).arg(side);
    QPixmap symbol;
    if (QPixmapCache::find(key, &symbol))
        return symbol;
    symbol = QPixmap(side, side);
    symbol.fill(Qt::transparent);
    {
        QPainter painter(&symbol);
        draw(painter, QRectF(0, 0, side, side), priority);
    }
    QPixmapCache::insert(key, symbol);
    return symbol;
}

QString words(int priority)
{
    switch (priority) {
    case 1:
        return QStringLiteral("1 urgent");
    case 2:
        return QStringLiteral("2 high");
    case 3:
        return QStringLiteral("3 medium");
    case 4:
        return QStringLiteral("4 low");
    default:
        return QString();
    }
}

} // namespace PrioritySymbol
