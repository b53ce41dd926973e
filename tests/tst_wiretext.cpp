/*
 * Runs module ids holding place markers or escaped control characters through a monitor's
 * configuration and compares the alert line it sends. Each data row gets its own rig, which must
 * be connected before a value is exchanged.
 */
#include "MonitorRig.h"

#include <QtTest>

using Lines = QList<QByteArray>;

// Configured texts go into lines on the wire as they are written, and nothing in them can
// change the line around them or start another one.
class WireTextTest : public QObject
{
    Q_OBJECT

private slots:
    void levelAlertCarriesTheIdAsWritten_data();
    void levelAlertCarriesTheIdAsWritten();
};

void WireTextTest::levelAlertCarriesTheIdAsWritten_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<Lines>("alert");
    QTest::newRow("plain") << QByteArray("A1") << Lines { "Pelun>System _LevelAlert A1 1 7\n" };
    QTest::newRow("a place marker")
        << QByteArray("A%3") << Lines { "Pelun>System _LevelAlert A%3 1 7\n" };
    QTest::newRow("every place marker")
        << QByteArray("%1%2%3") << Lines { "Pelun>System _LevelAlert %1%2%3 1 7\n" };
    // The doubled backslash puts a backslash and an "n" into the INI text, not a line feed; the
    // expected alert has neither, so the id cannot begin a second line.
    QTest::newRow("an escaped line feed")
        << QByteArray("x\\nSystem>evil") << Lines { "Pelun>System _LevelAlert xSystem>evil 1 7\n" };
    QTest::newRow("carriage return and NUL")
        << QByteArray("x\\r\\0y") << Lines { "Pelun>System _LevelAlert xy 1 7\n" };
}

void WireTextTest::levelAlertCarriesTheIdAsWritten()
{
    QFETCH(QByteArray, id);
    MonitorRig rig(
        "ModuleNames=M\n[M]\nid=" + id
        + "\ndriver=d\nch=c\nfull_scale=1000\n"
          "[Levels]\nLevelNames=Warn\n[Warn]\nLevel=1\nRange=6, 8\nEventOnActivated=1\n");
    bool ok = false;
    rig.connect(&ok);
    QVERIFY(ok);
    // Raw 700 at full scale 1000 displays as 7, inside the range 6 to 8, so level 1 activates and
    // the alert ends in "1 7".
    QTEST(rig.exchange("d.c>Pelun @GetValue 700\n", &ok), "alert");
    QVERIFY(ok);
}

QTEST_MAIN(WireTextTest)
#include "tst_wiretext.moc"
