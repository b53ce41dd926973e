#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

// How each kind of configuration value becomes a program value. None of them reports an
// error: a value that does not convert gives 0, false, or the documented fallback.
namespace Convert {

QString toText(const QVariant &value);
int toInteger(const QVariant &value);
double toReal(const QVariant &value);
bool toFlag(const QVariant &value);
QStringList toList(const QVariant &value);
// Text that goes into a line on the wire: carriage return, line feed and NUL are removed, so
// that no configured text can end the line early and forge a second one.
QString toWireText(const QVariant &value);
bool isLineBreakOrNul(QChar c);

int itemToInteger(const QString &item);
double itemToReal(const QString &item);

struct Range
{
    double high;
    double low;
};
// The larger of the first two items is the upper bound; fewer than two items give 100 and -100.
Range toRange(const QStringList &items);

// Red, green and blue items in 0..255 give an opaque colour, any item outside gives the
// invalid colour, fewer than three items give white.
QColor toLevelColor(const QStringList &items);

// "background-color: rgb(r, g, b);" from three items, without any range check; an empty
// text (no style sheet of its own) when there are fewer than three.
QString toPanelStyleSheet(const QStringList &items);
// The panel's colour from the same items: opaque when all three lie in 0..255, invalid when
// one does not or when there are fewer than three.
QColor toPanelColor(const QStringList &items);

struct GridCell
{
    int row;
    int column;
};
// A grid layout makes room for every row and column up to the highest one it is given, so a
// slip such as "0, 2000000000" would take gigabytes, or overflow inside the layout. A row or
// column beyond this counts as a number that does not convert, and so does a negative one:
// the layout would not place such a panel at all, and it would live on outside the window.
constexpr int largestGridIndex = 9999;
// Column, then row; fewer than two items stack the module in column 0 at its list index.
GridCell toPosition(const QStringList &items, int moduleIndex);

} // namespace Convert
