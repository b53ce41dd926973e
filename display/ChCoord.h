#pragma once

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

// Linear mapping from a world rectangle (what is drawn, y pointing up) to a pixel rectangle
// on a widget (y pointing down). Nothing is cached: every conversion uses the rectangles as
// they were set last, and neither range is checked, so a backwards range mirrors its axis
// and an empty one gives an infinite or undefined result.
class ChCoord : public QObject
{
    Q_OBJECT

public:
    explicit ChCoord(QObject *parent = nullptr);

    void setPixelRect(double left, double top, double right, double bottom);
    void setWorldRect(double xMin, double yMin, double xMax, double yMax);

    double xToPixel(double x) const;
    double yToPixel(double y) const;

    // Draws text into rect with the font's point size scaled in one step so that the text,
    // measured with the painter's current font, fills rect (fit 1; any other fit keeps the
    // size). maxPt > 0 caps the fitted size. The painter is left with font at its own size.
    // Returns the text's bounding rectangle as measured before fitting.
    static QRectF drawTextFit(QPainter *painter, const QRectF &rect, QFont font, int flags, int fit,
                              const QString &text, double maxPt);

private:
    double pixLeft = 0.0;
    double pixRight = 0.0;
    double pixTop = 0.0;
    double pixBottom = 0.0;
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};
