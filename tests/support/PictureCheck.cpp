/*
 * Supports picture tests in three steps: starting Qt's fonts over, making an image to draw a
 * widget into, and measuring how far two such images differ. compare() returns the count and the
 * size of the differences, which describe() puts into words.
 */
#include "PictureCheck.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Any font file will do: adding it to the application and taking it away again is what
// makes Qt start over.
QString someFontFile()
{
    // Qt's own font folders are searched first, subfolders included, and the search stops at the
    // first match. The result is empty when no folder has one.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    folders << QStringLiteral("/usr/share/fonts");
    for (const QString &folder : folders) {
        QDirIterator files(folder, { QStringLiteral("*.ttf") }, QDir::Files,
                           QDirIterator::Subdirectories);
        if (files.hasNext())
            return files.next();
    }
    return {};
}

} // namespace

bool forgetDrawnGlyphs()
{
    // The search runs once per process, and a failed one is remembered too: the empty name then
    // gives a negative id, and nothing is removed.
    static const QString file = someFontFile();
    const int id = QFontDatabase::addApplicationFont(file);
    return id >= 0 && QFontDatabase::removeApplicationFont(id);
}

QImage imageFor(const QWidget &widget, int scale)
{
    // Only the pixel size grows with the scale, not the resolution, so a painter must be scaled to
    // match. The pixels start uninitialised and need filling.
    QImage image(widget.size() * scale, QImage::Format_RGB32);
    // An inch is 0.0254 m: 96 dpi gives 3779.5, rounded to 3780 dots per metre.
    image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
    return image;
}

QByteArray Difference::describe() const
{
    return QByteArray::number(pixels) + " pixels differ, by up to " + QByteArray::number(largest);
}

Difference compare(const QImage &a, const QImage &b)
{
    Difference difference;
    // Images of different sizes have no matching pixels, so the larger area counts as different:
    // 10x10 against 20x4 gives 100 pixels and 255.
    if (a.size() != b.size()) {
        difference.pixels = std::max(a.width() * a.height(), b.width() * b.height());
        difference.largest = 255;
        return difference;
    }
    // The byte comparison assumes four bytes per pixel and one format; other images are read pixel
    // by pixel throughout.
    const bool sameLayout = a.format() == b.format() && a.depth() == 32;
    for (int y = 0; y < a.height(); ++y) {
        // Most rows are the same byte for byte; only the others are read pixel by pixel.
        if (sameLayout
            && std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            // Alpha takes part in the equality test but not in `largest`: colours (10, 20, 30) and
            // (13, 18, 30) give 3.
            ++difference.pixels;
            difference.largest
                = std::max({ difference.largest, std::abs(qRed(p) - qRed(q)),
                             std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return difference;
}
