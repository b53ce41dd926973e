/*
 * Draws priority symbols into off-screen images, reduces each to a row-by-row mask of inked pixels
 * and compares the masks, so a difference in hue alone counts for nothing. The shape test runs
 * once per side length from its data table; the other test expects an untouched picture for
 * priorities just outside the range.
 */
#include "display/PrioritySymbol.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// The symbol as someone who sees no colour sees it: each pixel's grey, darker than the
// background or not.
QVector<bool> inkOf(int priority, int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting before the picture is read.
        QPainter painter(&picture);
        PrioritySymbol::draw(painter, QRectF(0, 0, side, side), priority);
    }
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QVector<bool> ink;
    for (int y = 0; y < side; ++y) {
        const uchar *line = grey.constScanLine(y);
        // White is 255, so greys from 245 up still count as background and very faint edge pixels
        // are ignored.
        for (int x = 0; x < side; ++x)
            ink.append(line[x] < 245);
    }
    return ink;
}

// Both masks must come from the same side length, and not be empty, since the size of the first
// bounds the loop and divides the count.
double differing(const QVector<bool> &a, const QVector<bool> &b)
{
    int count = 0;
    for (int i = 0; i < a.size(); ++i)
        count += a.at(i) != b.at(i);
    return double(count) / a.size();
}

} // namespace

// The four priorities are told apart by shape alone, in grey, at the sizes they are shown at.
class PrioritySymbolTest : public QObject
{
    Q_OBJECT

private slots:
    void shapesDifferInGrey_data();
    void shapesDifferInGrey();
    void nothingOutsideOneToFour();
};

void PrioritySymbolTest::shapesDifferInGrey_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("summary row") << 16;
    QTest::newRow("panel") << 24;
    QTest::newRow("large") << 64;
}

void PrioritySymbolTest::shapesDifferInGrey()
{
    QFETCH(int, side);
    QVector<QVector<bool>> inks;
    for (int priority = 1; priority <= 4; ++priority)
        inks.append(inkOf(priority, side));
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            const double part = differing(inks.at(a), inks.at(b));
            // At side 16 there are 256 pixels and 8 % is 20.48, so at least 21 must differ.
            QVERIFY2(part > 0.08,
                     qPrintable(QStringLiteral("priorities %1 and %2 differ in %3 % of the pixels")
                                    .arg(a + 1)
                                    .arg(b + 1)
                                    .arg(part * 100, 0, 'f', 1)));
        }
    }
}

void PrioritySymbolTest::nothingOutsideOneToFour()
{
    const QVector<bool> blank(16 * 16, false);
    QCOMPARE(inkOf(0, 16), blank);
    QCOMPARE(inkOf(5, 16), blank);
    QCOMPARE(PrioritySymbol::words(1), QStringLiteral("1 urgent"));
}

QTEST_MAIN(PrioritySymbolTest)
#include "tst_prioritysymbol.moc"
