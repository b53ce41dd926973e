#include "display/ChCoord.h"
#include "display/aICDisp.h"

#include <QPainter>
#include <QtTest>

// The readout's digit texts, and text drawn with its font scaled to fill a rectangle.
class ReadoutTest : public QObject
{
    Q_OBJECT

private slots:
    void digits_data();
    void digits();
    void digitAtPower_data();
    void digitAtPower();

    void fit_data();
    void fit();
};

void ReadoutTest::digits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("extra");

    QTest::newRow("tens blank") << 5.23456 << " 5.2"
                                << "34";
    QTest::newRow("raw 523456 of full scale 1000000") << 523456.0 / 1000000.0 * 10.0 << " 5.2"
                                                      << "34";
    QTest::newRow("full scale") << 10.0 << "10.0"
                                << "00";
    // The digits never wrap: 100 and more read as the largest reading (the display adds its
    // over-range mark) instead of dropping the hundreds (123.4 would read 23.4).
    QTest::newRow("over range") << 123.4 << "99.9"
                                << "99";
    QTest::newRow("exactly 100") << 100.0 << "99.9"
                                 << "99";
    QTest::newRow("just below 100") << 99.9999 << "99.9"
                                    << "99";
    QTest::newRow("infinite") << qInf() << "99.9"
                              << "99";
    QTest::newRow("cut, not rounded") << 9.99999 << " 9.9"
                                      << "99";
    QTest::newRow("largest reading") << 99.999 << "99.9"
                                     << "99";
    QTest::newRow("zero") << 0.0 << " 0.0"
                          << "00";
    QTest::newRow("whole") << 7.0 << " 7.0"
                           << "00";
    QTest::newRow("thousandths") << 0.001 << " 0.0"
                                 << "01";
    QTest::newRow("below thousandths") << 1e-9 << " 0.0"
                                       << "00";
    // A negative value reads with a minus sign and the digits of its magnitude, down to
    // -9.999 (then with the under-range mark), never as its floor decomposition (-0.5 would
    // read 99.500).
    QTest::newRow("negative half") << -0.5 << "-0.5"
                                   << "00";
    QTest::newRow("negative, cut") << -1.23456 << "-1.2"
                                   << "34";
    QTest::newRow("under range") << -12.345 << "-9.9"
                                 << "99";
    QTest::newRow("just below zero") << -1e-9 << "-0.0"
                                     << "00";
    QTest::newRow("negative zero") << -0.0 << " 0.0"
                                   << "00";
    QTest::newRow("undefined: dashes") << qQNaN() << "--.-"
                                       << "--";
    // Stored as 6.26999...: its digits are still its own, not 6.279 (nor 6.269).
    QTest::newRow("627 of a full scale of 1000") << 627.0 / 1000.0 * 10.0 << " 6.2"
                                                 << "70";
    QTest::newRow("stored just above its digits") << 0.1 + 0.2 << " 0.3"
                                                  << "00";
    // Every digit of 0.11 read back: a readout that cut one thousandth too many, or dropped
    // the hundredths, would read 0.109 or 0.100.
    QTest::newRow("hundredths") << 0.11 << " 0.1"
                                << "10";
    QTest::newRow("11 of a full scale of 1000") << 11.0 / 1000.0 * 10.0 << " 0.1"
                                                << "10";
    QTest::newRow("negative hundredths") << -0.11 << "-0.1"
                                         << "10";
}

void ReadoutTest::digits()
{
    QFETCH(double, value);
    QTEST(aICDisp::mainDigits(value), "main");
    QTEST(aICDisp::extraDigits(value), "extra");
}

void ReadoutTest::digitAtPower_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("digit");

    QTest::newRow("hundreds") << 123.4 << 2 << "1";
    QTest::newRow("thousands") << 1234.5 << 3 << "1";
    QTest::newRow("above the value") << 5.0 << 5 << "0";
    QTest::newRow("tens of a negative") << -0.5 << 1 << "9";
    QTest::newRow("tenths") << 0.25 << -1 << "2";
}

void ReadoutTest::digitAtPower()
{
    QFETCH(double, value);
    QFETCH(int, power);
    QTEST(aICDisp::digitText(value, power), "digit");
}

namespace {

const QString sample = QStringLiteral("12.3");

QFont fontOfSize(double pointSize)
{
    QFont font;
    font.setPointSizeF(pointSize);
    return font;
}

QImage blankImage()
{
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

void ReadoutTest::fit_data()
{
    // The target rectangle is the text, as the painter's font measures it, scaled by the two
    // factors; powers of two keep the ratios exact.
    QTest::addColumn<double>("painterPt");
    QTest::addColumn<double>("fontPt");
    QTest::addColumn<double>("widthFactor");
    QTest::addColumn<double>("heightFactor");
    QTest::addColumn<int>("fit");
    QTest::addColumn<double>("maxPt");
    QTest::addColumn<double>("drawnPt");

    QTest::newRow("twice the text doubles") << 10.0 << 10.0 << 2.0 << 2.0 << 1 << 0.0 << 20.0;
    QTest::newRow("truncated to whole points") << 10.3 << 10.3 << 2.0 << 2.0 << 1 << 0.0 << 20.0;
    QTest::newRow("width limits") << 10.0 << 10.0 << 2.0 << 4.0 << 1 << 0.0 << 20.0;
    QTest::newRow("height limits") << 10.0 << 10.0 << 4.0 << 2.0 << 1 << 0.0 << 20.0;
    QTest::newRow("shrinks") << 12.0 << 12.0 << 0.5 << 0.5 << 1 << 0.0 << 6.0;
    // Qt takes no size below 1 point: a text fitted to a speck is drawn at 1 point.
    QTest::newRow("never below 1 point") << 10.0 << 10.0 << 0.05 << 0.05 << 1 << 0.0 << 1.0;
    QTest::newRow("maximum caps the fit") << 10.0 << 10.0 << 2.0 << 2.0 << 1 << 12.0 << 12.0;
    QTest::newRow("maximum above the fit") << 10.0 << 10.0 << 2.0 << 2.0 << 1 << 30.0 << 20.0;
    QTest::newRow("measured with the painter's font")
        << 10.0 << 14.0 << 2.0 << 2.0 << 1 << 0.0 << 28.0;
    QTest::newRow("fit off keeps the font's size")
        << 10.0 << 14.0 << 2.0 << 2.0 << 0 << 0.0 << 14.0;
    QTest::newRow("other fit value keeps the size")
        << 10.0 << 14.0 << 2.0 << 2.0 << 2 << 0.0 << 14.0;
    QTest::newRow("no width: the height shrinks") << 10.0 << 10.0 << 0.0 << 0.5 << 1 << 0.0 << 5.0;
    QTest::newRow("no width: never grows") << 10.0 << 10.0 << 0.0 << 2.0 << 1 << 0.0 << 10.0;
    QTest::newRow("no height: the width shrinks") << 10.0 << 10.0 << 0.5 << 0.0 << 1 << 0.0 << 5.0;
    QTest::newRow("no height: never grows") << 10.0 << 10.0 << 2.0 << 0.0 << 1 << 0.0 << 10.0;
    QTest::newRow("empty rectangle keeps the size")
        << 10.0 << 10.0 << 0.0 << 0.0 << 1 << 0.0 << 10.0;
}

// What drawTextFit draws must be, pixel for pixel, the text drawn plainly at the expected size.
void ReadoutTest::fit()
{
    QFETCH(double, painterPt);
    QFETCH(double, fontPt);
    QFETCH(double, widthFactor);
    QFETCH(double, heightFactor);
    QFETCH(int, fit);
    QFETCH(double, maxPt);
    QFETCH(double, drawnPt);
    const int flags = Qt::AlignCenter;

    QImage fitted = blankImage();
    QPainter painter(&fitted);
    painter.setFont(fontOfSize(painterPt));
    const QRectF textSize = painter.boundingRect(QRectF(0, 0, 1000, 1000), flags, sample);
    const QRectF target(40.0, 30.0, textSize.width() * widthFactor,
                        textSize.height() * heightFactor);
    const QRectF measured
        = ChCoord::drawTextFit(&painter, target, fontOfSize(fontPt), flags, fit, sample, maxPt);
    QCOMPARE(measured.size(), textSize.size());
    QCOMPARE(painter.font().pointSizeF(), fontPt);
    painter.end();

    QImage expected = blankImage();
    QPainter plain(&expected);
    plain.setFont(fontOfSize(drawnPt));
    plain.drawText(target, flags, sample);
    plain.end();
    QCOMPARE(fitted, expected);
}

QTEST_MAIN(ReadoutTest)
#include "tst_readout.moc"
