#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>

// Counts the paints a widget receives from now on, and the pixels they cover.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        ++paints;
        for (const QRect &part : static_cast<QPaintEvent *>(event)->region())
            pixels += qint64(part.width()) * part.height();
        return false;
    }
};
