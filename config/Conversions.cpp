/*
 * Turns settings values, and the single items of list values, into program values without
 * reporting errors. The list converters check the item count first and then convert item by item,
 * a text that is no number becoming 0. What a short list or an item out of range gives differs
 * from function to function.
 */
#include "config/Conversions.h"

#include "config/ConfigKeys.h"

#include <algorithm>
#include <utility>

namespace Convert {

QString toText(const QVariant &value)
{
    return value.toString();
}

int toInteger(const QVariant &value)
{
    return value.toInt();
}

double toReal(const QVariant &value)
{
    // QVariant reads a text with QString::toDouble, which always uses the C locale.
    return value.toDouble();
}

bool toFlag(const QVariant &value)
{
    // Only the number 1 is true: the text "true" converts to 0 and so gives false.
    return toInteger(value) == 1;
}

QStringList toList(const QVariant &value)
{
    return value.toStringList();
}

bool isLineBreakOrNul(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}

QString toWireText(const QVariant &value)
{
    QString text = toText(value);
    // remove_if only moves the kept characters to the front; truncate then cuts off the leftover
    // tail.
    const auto kept = std::remove_if(text.begin(), text.end(), isLineBreakOrNul);
    text.truncate(int(kept - text.begin()));
    return text;
}

int itemToInteger(const QString &item)
{
    return item.toInt(nullptr, 10);
}

double itemToReal(const QString &item)
{
    return item.toDouble();
}

Range toRange(const QStringList &items)
{
    if (items.size() < 2)
        return { ConfigDefaults::rangeHigh, ConfigDefaults::rangeLow };
    Range range { itemToReal(items.at(0)), itemToReal(items.at(1)) };
    // The items may come in either order: "-50, 50" is swapped to high 50, low -50.
    if (range.low > range.high)
        std::swap(range.low, range.high);
    return range;
}

QColor toLevelColor(const QStringList &items)
{
    if (items.size() < 3)
        return QColor(255, 255, 255);
    const int red = itemToInteger(items.at(0));
    const int green = itemToInteger(items.at(1));
    const int blue = itemToInteger(items.at(2));
    const auto inByte = [](int c) { return c >= 0 && c <= 255; };
    if (!inByte(red) || !inByte(green) || !inByte(blue))
        return QColor();
    return QColor(red, green, blue);
}

QString toPanelStyleSheet(const QStringList &items)
{
    if (items.size() < 3)
        return QString();
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(itemToInteger(items.at(0)))
        .arg(itemToInteger(items.at(1)))
        .arg(itemToInteger(items.at(2)));
}

QColor toPanelColor(const QStringList &items)
{
    // A short list is caught here, because toLevelColor would turn it into white.
    return items.size() < 3 ? QColor() : toLevelColor(items);
}

GridCell toPosition(const QStringList &items, int moduleIndex)
{
    if (items.size() < 2)
        return { moduleIndex, 0 };
    const auto gridIndex = [](const QString &item) {
        const int index = itemToInteger(item);
        // "12000, 3" gives column 0, row 3: only the bad index falls back.
        return index < 0 || index > largestGridIndex ? 0 : index;
    };
    // The items hold the column first, GridCell the row.
    return { gridIndex(items.at(1)), gridIndex(items.at(0)) };
}

} // namespace Convert
