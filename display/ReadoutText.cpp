#include "aICDisp.h"

#include <cmath>

// Digits are cut with floor, never rounded: 9.99999 reads 9.999, not 10.000. A negative value
// gives the digits of its floor decomposition (-0.5 reads 99.500).
QString aICDisp::digitText(double v, int n)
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
    return QString::number(digit, 'g', 6);
}

QString aICDisp::mainDigits(double v)
{
    QString tens = digitText(v, 1);
    if (tens == QLatin1String("0"))
        tens = QStringLiteral(" ");
    return tens + digitText(v, 0) + QLatin1Char('.') + digitText(v, -1);
}

QString aICDisp::extraDigits(double v)
{
    return digitText(v, -2) + digitText(v, -3);
}
