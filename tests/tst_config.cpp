/*
 * Checks how INI text becomes the connection, alert level and module settings, including what
 * happens to missing, short or malformed values. Most tests write a small file through IniFile,
 * open it as settings, call one of the read functions and compare the resulting fields with a data
 * row. The rows together describe the fallback rules: a missing key or a list that is too short
 * takes the default, while text that is not a number reads as 0. Sections and keys are given as
 * raw bytes, so escapes, quotes and UTF-8 go through the real INI parser.
 */
#include "IniFile.h"
#include "config/AlertLevel.h"
#include "config/ConfigKeys.h"
#include "config/ConnectionConfig.h"
#include "config/Conversions.h"
#include "config/ModuleConfig.h"

#include <QLocale>
#include <QtTest>

class ConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void connection_data();
    void connection();
    void missingFileGivesDefaults();

    void flagWords_data();
    void flagWords();

    void levels_data();
    void levels();
    void levelList();
    void levelColor2OnlyWhenBlinking();
    void levelSound_data();
    void levelSound();
    void findLevel_data();
    void findLevel();

    void modules_data();
    void modules();
    void moduleNames_data();
    void moduleNames();

    void realIgnoresLocale();
    void wireTextsLoseLineBreaks_data();
    void wireTextsLoseLineBreaks();
};

// The port is kept as text and not checked on reading, which is why the column is a string. Rows
// that leave a key out expect its default: 6057 for the port, Pelun for the node name and for the
// key file.
void ConfigTest::connection_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyFile");

    QTest::newRow("all given") << QByteArray("[General]\nKovra IP=127.0.0.1\nKovra Port=7001\n"
                                             "Name on Kovra=Mon\nKey File=keys/mon\n")
                               << "127.0.0.1"
                               << "7001"
                               << "Mon"
                               << "keys/mon";
    // QSettings writes a blank in a key as %20 when it saves a file. Both spellings, escaped here
    // and plain in the first row, must reach the same key.
    QTest::newRow("percent-escaped keys")
        << QByteArray("[General]\nKovra%20IP=127.0.0.1\nName%20on%20Kovra=Esc\n") << "127.0.0.1"
        << "6057"
        << "Esc"
        << "Pelun";
    // "abc" comes back unchanged: reading does not replace a port that is no number with the
    // default.
    QTest::newRow("keys outside any section are General")
        << QByteArray("Kovra Port=abc\n") << ConfigDefaults::kovraIp << "abc"
        << "Pelun"
        << "Pelun";
    QTest::newRow("UTF-8 value") << QByteArray("[General]\nName on Kovra=P\xc3\xa9lun\n")
                                 << ConfigDefaults::kovraIp << "6057" << QString::fromUtf8("Pélun")
                                 << "Pelun";
    // Without the quotes QSettings would split the value at the comma into a list of two.
    QTest::newRow("quoted value keeps its comma")
        << QByteArray("[General]\nKey File=\"a, b\"\n") << ConfigDefaults::kovraIp << "6057"
        << "Pelun"
        << "a, b";
}

void ConfigTest::connection()
{
    QFETCH(QByteArray, ini);
    const IniFile file(ini);
    const ConnectionConfig config = readConnectionConfig(*file.open());
    QTEST(config.ip, "ip");
    QTEST(config.port, "port");
    QTEST(config.nodeName, "name");
    QTEST(config.keyFile, "keyFile");
}

// QSettings accepts a path that does not exist and behaves as an empty file, so the read functions
// must return their defaults, and the two lists must be empty.
void ConfigTest::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("absent.ini")), QSettings::IniFormat);
    const ConnectionConfig config = readConnectionConfig(settings);
    QCOMPARE(config.ip, ConfigDefaults::kovraIp);
    QCOMPARE(config.port, QStringLiteral("6057"));
    QCOMPARE(config.nodeName, QStringLiteral("Pelun"));
    QCOMPARE(config.keyFile, QStringLiteral("Pelun"));
    QVERIFY(readModuleNames(settings).isEmpty());
    QVERIFY(readAlertLevelTable(settings).levels.isEmpty());

    // The built-in server is a private IPv4 address (10/8, 172.16/12 or 192.168/16).
    const QHostAddress address(config.ip);
    // Must come before the number is used: toIPv4Address gives 0 for text that is no IPv4 address.
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    const quint32 ip = address.toIPv4Address();
    // The address is compared by its leading bits. For 172.16/12 the top 12 bits are 172 followed
    // by 0001, that is 172 * 16 + 1 = 2753, which covers 172.16 to 172.31; for 192.168/16 the top
    // 16 bits are 192 * 256 + 168 = 49320.
    QVERIFY((ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u)
            || (ip >> 16) == ((192u << 8) | 168u));
}

// A flag is set when its value reads as the whole number 1, so "01" counts, but "true", "yes" and
// "1.0" do not.
void ConfigTest::flagWords_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("flag");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("01") << QByteArray("01") << true;
    QTest::newRow("true") << QByteArray("true") << false;
    QTest::newRow("yes") << QByteArray("yes") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("-1") << QByteArray("-1") << false;
    QTest::newRow("1.0") << QByteArray("1.0") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

// Puts the same word into a module and an alert level, since parent and Brink must follow one
// rule.
void ConfigTest::flagWords()
{
    QFETCH(QByteArray, value);
    const IniFile file("[M]\nparent=" + value + "\n[L]\nBrink=" + value + "\n");
    const auto settings = file.open();
    QTEST(readModuleConfig(*settings, QStringLiteral("M"), 0).isParent, "flag");
    QTEST(readAlertLevel(*settings, QStringLiteral("L")).Brink, "flag");
}

// The section column is the body of [L] and may be empty. Expected bounds are listed high before
// low, the reverse of how Range is usually written in the file.
void ConfigTest::levels_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("low");
    QTest::addColumn<bool>("brink");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("color2");
    QTest::addColumn<bool>("eventWCycle");
    QTest::addColumn<bool>("eventOnActivated");

    const QColor white(255, 255, 255);
    // A QColor built without arguments is invalid; in these rows it stands for "no colour" as well
    // as for a colour that was refused.
    const QColor invalid;
    QTest::newRow("no section: defaults")
        << QByteArray() << 0 << 100.0 << -100.0 << false << 0 << white << invalid << false << false;
    QTest::newRow("all keys") << QByteArray(
        "Level=2\nRange=5, 10\nColor=255, 0, 0\nBrink=1\nColor2=255, 255, 0\n"
        "Cycle=500\nEventWCycle=1\nEventOnActivated=1\n")
                              << 2 << 10.0 << 5.0 << true << 500 << QColor(255, 0, 0)
                              << QColor(255, 255, 0) << true << true;
    // The bounds are put in order after reading, so 8, 2 gives the same band as 2, 8.
    QTest::newRow("swapped range") << QByteArray("Range=8, 2\n") << 0 << 8.0 << 2.0 << false << 0
                                   << white << invalid << false << false;
    // A range needs two items. With one, both bounds keep their defaults, and the 8 is not used
    // for either.
    QTest::newRow("range of one item") << QByteArray("Range=8\n") << 0 << 100.0 << -100.0 << false
                                       << 0 << white << invalid << false << false;
    // Items after the second are ignored: -1.5e1 is -15 and 2.5 the upper bound, while 99 has no
    // effect.
    QTest::newRow("range with exponent and extra items")
        << QByteArray("Range=-1.5e1, 2.5, 99\n") << 0 << 2.5 << -15.0 << false << 0 << white
        << invalid << false << false;
    // "x" reads as 0, so the band is 0 to 3. Two items are present, so the defaults do not come
    // back.
    QTest::newRow("range not a number") << QByteArray("Range=x, 3\n") << 0 << 3.0 << 0.0 << false
                                        << 0 << white << invalid << false << false;
    QTest::newRow("orange") << QByteArray("Color=255, 128, 0\n") << 0 << 100.0 << -100.0 << false
                            << 0 << QColor(255, 128, 0) << invalid << false << false;
    // 256 lies outside 0 to 255 and makes the whole colour invalid; it is neither cut to 255 nor
    // replaced by white.
    QTest::newRow("colour component above 255")
        << QByteArray("Color=255, 256, 0\n") << 0 << 100.0 << -100.0 << false << 0 << invalid
        << invalid << false << false;
    QTest::newRow("negative colour component")
        << QByteArray("Color=0, -1, 0\n") << 0 << 100.0 << -100.0 << false << 0 << invalid
        << invalid << false << false;
    // With two items the colour counts as missing and stays white, and the 300 is never judged.
    QTest::newRow("short colour") << QByteArray("Color=0, 300\n") << 0 << 100.0 << -100.0 << false
                                  << 0 << white << invalid << false << false;
    QTest::newRow("colour item not a number gives 0")
        << QByteArray("Color=red, 10, 20\n") << 0 << 100.0 << -100.0 << false << 0
        << QColor(0, 10, 20) << invalid << false << false;
    // A blinking level without Color2 gets white as its second colour, whereas a level that does
    // not blink has an invalid one. The cycle stays 0.
    QTest::newRow("blinking without cycle or colour 2")
        << QByteArray("Brink=1\n") << 0 << 100.0 << -100.0 << true << 0 << white << white << false
        << false;
    // "1s" is not read as 1: trailing letters make the whole text no number, so it gives 0.
    QTest::newRow("bad numbers") << QByteArray("Level=two\nCycle=1s\n") << 0 << 100.0 << -100.0
                                 << false << 0 << white << invalid << false << false;
    // Negative numbers pass through unchanged for Level and Cycle, so code that uses them cannot
    // count on zero or more.
    QTest::newRow("negative level number")
        << QByteArray("Level=-3\nCycle=-20\n") << -3 << 100.0 << -100.0 << false << -20 << white
        << invalid << false << false;
}

void ConfigTest::levels()
{
    QFETCH(QByteArray, section);
    // The row's text is appended last, so it falls into [L]. An empty row leaves that section
    // without keys, yet the level still exists because LevelNames lists it.
    const IniFile file("[Levels]\nLevelNames=L\n[L]\n" + section);
    const AlertLevelTable table = readAlertLevelTable(*file.open());
    // A failed comparison leaves the test here, so first() below is not called on an empty list.
    QCOMPARE(table.levels.size(), 1);
    const AlertLevel &level = table.levels.first();
    QCOMPARE(level.Name, QStringLiteral("L"));
    // QTEST fetches the column as the type of the expression, so the conversion ties it to the int
    // column.
    QTEST(int(level.Level), "level");
    QTEST(level.RangeHigh, "high");
    QTEST(level.RangeLow, "low");
    QTEST(level.Brink, "brink");
    QTEST(int(level.Cycle), "cycle");
    QTEST(level.Color, "color");
    QTEST(level.Color2, "color2");
    QTEST(level.EventWCycle, "eventWCycle");
    QTEST(level.EventOnActivated, "eventOnActivated");
}

// The bands in the test body are Low 0 to 5, High 5 to 10 and Wide 3 to 5. The value 5 misses Low
// and Wide, whose upper bounds are excluded, and lands in High; 4 fits Low and Wide, and the order
// in LevelNames decides.
void ConfigTest::findLevel_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("lower bound belongs") << 5.0 << QStringLiteral("High");
    QTest::newRow("overlap: first listed wins") << 4.0 << QStringLiteral("Low");
    QTest::newRow("upper bound does not") << 10.0 << QString();
    QTest::newRow("below every band") << -1.0 << QString();
    // Comparisons with NaN are false, so it lies in no band.
    QTest::newRow("not a number") << qQNaN() << QString();
}

void ConfigTest::findLevel()
{
    QFETCH(double, value);
    const IniFile file("[Levels]\nLevelNames=Low, High, Wide\n[Low]\nRange=0, 5\n"
                       "[High]\nRange=5, 10\n[Wide]\nRange=3, 5\n");
    const AlertLevelTable table = readAlertLevelTable(*file.open());
    const AlertLevel *found = table.find(value);
    // find returns null when no band holds the value; the empty name stands for that in the rows.
    QTEST(found ? found->Name : QString(), "name");
    QVERIFY(!AlertLevelTable().find(value));
}

// Covers the list as a whole: its order, a repeated name, and a section read by two different
// functions.
void ConfigTest::levelList()
{
    // One level shares its section with a module: "Color" colours both.
    const IniFile file("[General]\nModuleNames=Normal\n"
                       "[Levels]\nLevelNames=Normal, High, Normal\n"
                       "[Normal]\nRange=0, 5\nColor=10, 20, 30\n"
                       "[High]\nRange=5, 10\n");
    const auto settings = file.open();
    const AlertLevelTable table = readAlertLevelTable(*settings);
    // The repeated name is kept, so Normal appears at positions 0 and 2, both filled from the same
    // section. Positions therefore follow LevelNames exactly.
    QCOMPARE(table.levels.size(), 3);
    QCOMPARE(table.levels.at(0).Name, QStringLiteral("Normal"));
    QCOMPARE(table.levels.at(1).Name, QStringLiteral("High"));
    QCOMPARE(table.levels.at(0).Color, QColor(10, 20, 30));
    QCOMPARE(table.levels.at(2).Color, QColor(10, 20, 30));
    QCOMPARE(readModuleConfig(*settings, QStringLiteral("Normal"), 0).styleSheet,
             QStringLiteral("background-color: rgb(10, 20, 30);"));

    // The band holds its lower bound and not its upper one.
    QVERIFY(table.levels.at(1).contains(5.0));
    // 5 is the upper bound of Normal and the lower bound of High, so neighbouring bands leave no
    // gap and do not overlap.
    QVERIFY(!table.levels.at(0).contains(5.0));
    QVERIFY(!table.levels.at(1).contains(10.0));
}

// Two sections with the same Color2 differ only in Brink. The colour is dropped when the level
// does not blink, so a valid Color2 tells a caller that blinking is on.
void ConfigTest::levelColor2OnlyWhenBlinking()
{
    const IniFile file("[L]\nBrink=0\nColor2=1, 2, 3\n[B]\nBrink=1\nColor2=1, 2, 3\n");
    const auto settings = file.open();
    QVERIFY(!readAlertLevel(*settings, QStringLiteral("L")).Color2.isValid());
    QCOMPARE(readAlertLevel(*settings, QStringLiteral("B")).Color2, QColor(1, 2, 3));
}

void ConfigTest::levelSound_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("sound");
    QTest::newRow("none") << QByteArray("Cycle=500\n") << QString();
    QTest::newRow("a file") << QByteArray("Sound=sounds/alarm.wav\n") << "sounds/alarm.wav";
    QTest::newRow("quoted, with a comma") << QByteArray("Sound=\"a, b.wav\"\n") << "a, b.wav";
}

void ConfigTest::levelSound()
{
    QFETCH(QByteArray, section);
    // The fixed Level and Range stand beside the row's text so that the last two checks can show
    // Sound does not disturb the keys around it.
    const IniFile file("[Levels]\nLevelNames=L\n[L]\nLevel=3\nRange=1, 2\n" + section);
    // value(0) gives a default level if the list came back empty, so the test fails at a
    // comparison instead of crashing.
    const AlertLevel level = readAlertLevelTable(*file.open()).levels.value(0);
    QTEST(level.Sound, "sound");
    QCOMPARE(level.Level, 3);
    QCOMPARE(level.RangeLow, 1.0);
}

// The index is the module's place in the list and decides its row when no usable position is
// given. The channel address is the driver, a point and ch, so it is a lone "." when both are
// missing.
void ConfigTest::modules_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("chAddress");
    QTest::addColumn<bool>("isParent");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<int>("monitorCycle");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("styleSheet");

    // The position is written as column, row: "2, 0" means column 2 in row 0. The monitor cycle
    // comes from [General] and not from the module's section.
    QTest::newRow("all keys") << QByteArray(
        "[General]\nMonitorCycle=1500\n[Mon1]\ntype=974\nid=M1\ndriver=Counter1\n"
        "ch=0\nparent=1\nfull_scale=2.5e3\nPosition in Window=2, 0\n"
        "Color=200, 220, 255\n")
                              << "Mon1" << 0 << "974"
                              << "M1"
                              << "Counter1.0" << true << 2500.0 << 1500 << 0 << 2
                              << "background-color: rgb(200, 220, 255);";
    // At index 2 the panel goes to row 2, column 0, so modules without a position line up below
    // each other.
    QTest::newRow("no section: defaults, stacked by index")
        << QByteArray() << "Mon3" << 2 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 2 << 0 << "";
    // The 5 is ignored and the default of 1000 stays, as the cycle is one setting for all modules.
    QTest::newRow("monitor cycle inside the module is not read")
        << QByteArray("[M]\nMonitorCycle=5\n") << "M" << 0 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 0 << 0 << "";
    // One item is not a position, so the index 4 gives the row. Two items are not a colour, so the
    // style sheet stays empty.
    QTest::newRow("short position and colour")
        << QByteArray("[M]\nPosition in Window=3\nColor=1, 2\n") << "M" << 4 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 4 << 0 << "";
    // Unlike an alert level's colour, a module's goes into the style sheet as numbers without a
    // check for 0 to 255. The items are still converted, which turns 007 into 7.
    QTest::newRow("colour without range check")
        << QByteArray("[M]\nColor=-5, 300, 007\n") << "M" << 0 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 0 << 0 << "background-color: rgb(-5, 300, 7);";
    // Both position items are there, so the fallback to index 1 does not apply: "a" reads as 0, -1
    // becomes 0, and the panel lands in the first cell. The full scale and the cycle become 0 too,
    // so code that divides by the scale or starts a timer with the cycle has to expect it.
    QTest::newRow("bad numbers give 0")
        << QByteArray("[General]\nMonitorCycle=1 s\n[M]\nfull_scale=big\n"
                      "Position in Window=a, -1\n")
        << "M" << 1 << ""
        << ""
        << "." << false << 0.0 << 0 << 0 << 0 << "";
    // The layout would place no panel at a negative cell: it would live on outside the window.
    QTest::newRow("negative cell gives 0")
        << QByteArray("[M]\nPosition in Window=-3, 2\n") << "M" << 5 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 2 << 0 << "";
    // 9999 is the highest row or column that is kept; the next row shows 10000 turning into 0.
    QTest::newRow("largest grid cell")
        << QByteArray("[M]\nPosition in Window=9999, 9999\n") << "M" << 0 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 9999 << 9999 << "";
    // Each number is replaced by 0 on its own account, and the index 3 is not used, because a
    // position was given.
    QTest::newRow("cell beyond the grid gives 0")
        << QByteArray("[M]\nPosition in Window=10000, 2147483647\n") << "M" << 3 << ""
        << ""
        << "." << false << 1000000.0 << 1000 << 0 << 0 << "";
    QTest::newRow("name with a blank, section as written")
        << QByteArray("[Mon 1]\ntype=CT08\nPosition in Window=1, 1\n") << "Mon 1" << 0 << "CT08"
        << ""
        << "." << false << 1000000.0 << 1000 << 1 << 1 << "";
    // The section name and the key are both escaped here, and looking up "Mon 1" must find them as
    // in the row before.
    QTest::newRow("name with a blank, section percent-escaped")
        << QByteArray("[Mon%201]\ntype=CT08\nPosition%20in%20Window=1, 1\n") << "Mon 1" << 0
        << "CT08"
        << ""
        << "." << false << 1000000.0 << 1000 << 1 << 1 << "";
    QTest::newRow("UTF-8 values") << QByteArray("[Counter]\nid=\xc3\xb8\ndriver=d\xc3\xa9\nch=1\n")
                                  << "Counter" << 0 << "" << QString::fromUtf8("ø")
                                  << QString::fromUtf8("dé.1") << false << 1000000.0 << 1000 << 0
                                  << 0 << "";
}

void ConfigTest::modules()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, module);
    QFETCH(int, index);
    const IniFile file(ini);
    const ModuleConfig config = readModuleConfig(*file.open(), module, index);
    // The name is the one passed in, so it is set even for a module that has no section.
    QCOMPARE(config.name, module);
    QTEST(config.type, "type");
    QTEST(config.id, "id");
    QTEST(config.chAddress(), "chAddress");
    QTEST(config.isParent, "isParent");
    QTEST(config.fullScale, "fullScale");
    QTEST(config.monitorCycle, "monitorCycle");
    QTEST(config.cell.row, "row");
    QTEST(config.cell.column, "column");
    QTEST(config.styleSheet, "styleSheet");
}

void ConfigTest::moduleNames_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("names");
    // QSettings returns a value without a comma as a plain string and not as a list; it must still
    // become a list of one name.
    QTest::newRow("one name, no comma")
        << QByteArray("ModuleNames=Mon1\n") << QStringList { "Mon1" };
    // Blanks around an item go, the one inside "Mon 2" stays. Repeats are kept, so a name listed
    // twice gives two entries.
    QTest::newRow("trimmed items, repeats kept") << QByteArray("ModuleNames= Mon1 ,Mon 2,  Mon1\n")
                                                 << QStringList { "Mon1", "Mon 2", "Mon1" };
    QTest::newRow("missing") << QByteArray("[General]\nKovra Port=1\n") << QStringList();
}

void ConfigTest::moduleNames()
{
    QFETCH(QByteArray, ini);
    const IniFile file(ini);
    QTEST(readModuleNames(*file.open()), "names");
}

// Numbers in the file use a point whatever the locale. With German rules 1.5 would be misread and
// "0,5" would be accepted as a half.
void ConfigTest::realIgnoresLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The quotes keep "0,5" together as one item; without them the range would have the three
    // items 0, 5 and 7.25.
    const IniFile file("[M]\nfull_scale=1.5\n[L]\nRange=\"0,5\", 7.25\n");
    const auto settings = file.open();
    const double fullScale = readModuleConfig(*settings, QStringLiteral("M"), 0).fullScale;
    const AlertLevel level = readAlertLevel(*settings, QStringLiteral("L"));
    // Restored before the comparisons, because a failing one returns at once and would leave the
    // German default in place for the tests that follow.
    QLocale::setDefault(previous);
    QCOMPARE(fullScale, 1.5);
    QCOMPARE(level.RangeHigh, 7.25);
    QCOMPARE(level.RangeLow, 0.0); // "0,5" is no number with a point
}

// INI escapes give a value line breaks and NUL; none of them may reach a line on the wire.
void ConfigTest::wireTextsLoseLineBreaks_data()
{
    // The doubled backslashes put the escape itself into the file, and QSettings turns it into the
    // control character on reading. So the characters are removed from the decoded value, not from
    // the file's text.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("line feed") << QByteArray("x\\nSystem>evil") << "xSystem>evil";
    QTest::newRow("carriage return and line feed") << QByteArray("a\\r\\nb") << "ab";
    QTest::newRow("NUL") << QByteArray("a\\0b") << "ab";
    QTest::newRow("quoted, with a comma") << QByteArray("\"a,\\nb\"") << "a,b";
    // A tab is a control character too but does not end a line, so it is kept.
    QTest::newRow("tab and blanks stay") << QByteArray("a\\tb c") << "a\tb c";
}

void ConfigTest::wireTextsLoseLineBreaks()
{
    QFETCH(QByteArray, value);
    // One value goes into the four texts checked below, so that a field read without the filter
    // would show up here.
    const IniFile file("[General]\nName on Kovra=" + value + "\n[M]\nid=" + value
                       + "\ndriver=" + value + "\nch=" + value + "\n");
    const auto settings = file.open();
    const ModuleConfig module = readModuleConfig(*settings, QStringLiteral("M"), 0);
    QTEST(readConnectionConfig(*settings).nodeName, "text");
    QTEST(module.id, "text");
    QTEST(module.driver, "text");
    QTEST(module.ch, "text");
}

// Runs with a core application and no window system; QColor is a plain value and works without
// one.
QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
