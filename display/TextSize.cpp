/*
 * Measures centred text and keeps each size in a hash shared by all callers, keyed by text, font
 * and the device's two resolutions. A call looks there first and lays the text out only on a miss.
 * The hash is emptied when the fonts change or when it is full.
 */
#include "TextSize.h"

#include "FontChanges.h"
#include "PixelLine.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <tuple>

namespace {

// Every readout text at a few fonts; past this the kept sizes start over.
constexpr int sizeBudget = 8192;

struct SizeKey
{
    QString text;
    QFont font;
    int dpiX;
    int dpiY;

    bool operator==(const SizeKey &other) const
    {
        return std::tie(text, font, dpiX, dpiY)
            == std::tie(other.text, other.font, other.dpiX, other.dpiY);
    }
};

uint qHash(const SizeKey &key, uint seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.text);
    seed = combine(seed, key.font);
    seed = combine(seed, key.dpiX);
    return combine(seed, key.dpiY);
}

QSizeF measure(QPainter &painter, const QString &text)
{
    const QRectF reference(0.0, 0.0, 1000.0, 1000.0);
    return painter.boundingRect(reference, Qt::AlignCenter, text).size();
}

} // namespace

QSizeF centredTextSize(QPainter &painter, const QString &text)
{
    const QPaintDevice *device = painter.device();
    // The key holds no transform, so a size measured under a scale must neither be stored nor
    // answered from the hash.
    if (!device || !isWholePixelShift(painter.deviceTransform()))
        return measure(painter, text);
    static QHash<SizeKey, QSizeF> sizes;
    // Another set of fonts can measure the same text differently: the sizes start over.
    static const bool forgetsWithFonts = (forgetWhenFontsChange([] { sizes.clear(); }), true);
    Q_UNUSED(forgetsWithFonts)
    const SizeKey key { text, painter.font(), device->logicalDpiX(), device->logicalDpiY() };
    const auto found = sizes.constFind(key);
    if (found != sizes.constEnd())
        return *found;
    // Emptied before the insert, so the hash never exceeds 8192 entries; the text at hand is then
    // measured and becomes the first new one.
    if (sizes.size() >= sizeBudget)
        sizes.clear();
    const QSizeF size = measure(painter, text);
    sizes.insert(key, size);
    return size;
}
