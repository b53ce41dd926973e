#include "channel/ReadoutDigits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double largestShown = 99.999;
constexpr double largestNegativeShown = 9.999;

const QChar dash = QLatin1Char('-');

// The digit of v at the power of ten n, as its character: no number formatting on every
// repaint. Digits are cut with floor, never rounded: 9.99999 reads 9.999, not 10.000. An
// undefined value has no digit and gives a dash.
QChar digitAt(double v, int n)
{
    // Repeated steps rather than a power function, so that the digit boundaries fall on the
    // same doubles everywhere.
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    for (int i = 0; i > n; --i)
        p /= 10.0;
    const double y = std::floor(v / p);
    const double digit = y - 10.0 * std::floor(y / 10.0);
    if (!(digit >= 0.0 && digit <= 9.0))
        return dash;
    return QLatin1Char(char('0' + int(digit)));
}

// The digits never wrap: a value of 100 or more shows 99.999 (the readout adds the
// over-range mark), and a negative one the digits of its magnitude after a minus sign, down
// to -9.999 (then with the under-range mark), so that -0.5 can never read as 99.500.
double shownMagnitude(double v)
{
    if (v < 0.0)
        return std::min(-v, largestNegativeShown);
    return std::min(v, largestShown); // NaN stays NaN
}

// The shown value as a whole number of thousandths, from which every digit of the readout is
// taken. Cutting each digit from the value on its own lets the binary error of a decimal
// value reach some digits and not others: 6.27 is stored as 6.26999..., and its digits cut
// one by one read 6.279. A product within a billionth of a whole number of thousandths is
// that number (it is the value's own decimal digits); anything else is cut, never rounded, so
// that 9.99999 still reads 9.999.
struct Thousandths
{
    bool defined = false;
    qint64 count = 0;

    QChar digit(int n) const
    {
        if (!defined)
            return dash;
        qint64 rest = count;
        for (int i = -3; i < n; ++i)
            rest /= 10;
        return QLatin1Char(char('0' + int(rest % 10)));
    }
};

Thousandths thousandthsOf(double shown)
{
    const double scaled = shown * 1000.0;
    if (!(scaled >= 0.0 && scaled <= largestShown * 1000.0 + 0.5))
        return {};
    const double nearest = std::round(scaled);
    const bool representationError = std::abs(scaled - nearest) <= 1e-9 * std::max(1.0, scaled);
    return { true, qint64(representationError ? nearest : std::floor(scaled)) };
}

} // namespace

QString ReadoutDigits::digit(double v, int n)
{
    return QString(digitAt(v, n));
}

QString ReadoutDigits::main(double v)
{
    const double shown = shownMagnitude(v);
    const Thousandths count = thousandthsOf(shown);
    QChar tens = v < 0.0 ? dash : count.digit(1);
    if (tens == QLatin1Char('0'))
        tens = QLatin1Char(' ');
    const QChar digits[] = { tens, count.digit(0), QLatin1Char('.'), count.digit(-1) };
    return QString(digits, 4);
}

QString ReadoutDigits::extra(double v)
{
    const Thousandths count = thousandthsOf(shownMagnitude(v));
    const QChar digits[] = { count.digit(-2), count.digit(-3) };
    return QString(digits, 2);
}
