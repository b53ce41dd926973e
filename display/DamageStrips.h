#pragma once

#include <QImage>
#include <QLine>
#include <QRect>
#include <QVector>

// What a new value changes of a display, as strips a few pixels wide across it, each as high
// as what changed within it: the trace's segments (a one-pixel line lies within the rectangle
// of its two ends, so the strips hold every pixel of every segment), those drawn last and
// those drawn next, and the pixels in which two pictures differ.
class DamageStrips
{
public:
    static constexpr int stripWidth = 8;

    // Starts over for a display of this width, with nothing touched.
    void reset(int width);
    // Takes in every segment, clipped to the display's height 0 to bottom.
    void add(const QLine *lines, int count, int bottom);
    // Takes in every pixel in which two 32-bit images of the display's width differ.
    void addDifferences(const QImage &one, const QImage &other);
    // The strips that some segment touched, left to right.
    QVector<QRect> rects() const;

private:
    void addSpan(int x1, int x2, int y1, int y2);

    int width = 0;
    QVector<int> top; // per strip; above bottom where nothing was added
    QVector<int> bottom;
};
