/*
 * Compares what the configuration checks report with the exact lines expected for it. A row of INI
 * text goes through IniFile into QSettings, the check runs on those settings, and its findings are
 * turned into text, so wording and order count as well as the finding itself. The misspelling rows
 * are generated from the table of known keys and look only at how a finding starts and ends. The
 * syntax test also holds its result against the status QSettings reports, and the last two tests
 * put a key file or a value log beside the configuration.
 */
#include "IniFile.h"
#include "config/ConfigCheck.h"
#include "config/IniSyntax.h"
#include "config/KnownKeys.h"
#include "session/KeyFileCheck.h"
#include "session/ValueLogCheck.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// The file name is fixed, so expected lines can start with "Pelun.ini: " wherever the tested file
// really lies. The findings keep the order in which the check gave them, and the tests compare
// that order too.
QStringList findingsOf(const ConfigFindings &findings)
{
    QStringList lines;
    for (const ConfigFinding &finding : findings)
        lines.append(formatFinding(QStringLiteral("Pelun.ini"), finding));
    return lines;
}

// The IniFile is a named local, so it outlives the settings opened from it. What open() returns
// lasts until the whole return expression is done, by which time the findings are plain text.
QStringList checked(const QByteArray &ini)
{
    const IniFile file(ini);
    return findingsOf(checkConfiguration(*file.open()));
}

// A module that is complete and sound, to which each case adds one slip.
const QByteArray soundModule
    = "[General]\nModuleNames=M\n[M]\ntype=CT08\nid=1\ndriver=d\nch=c\nparent=1\n";

} // namespace

// What pelun --check finds in a configuration: configuration text in, findings out.
class CheckTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the one of the same name plus _data and runs it once per row.
    // Rename both together: without its table a test has nothing for QFETCH to read.
    // exampleHasNone takes no rows, so it stands alone.
    void findings_data();
    void findings();
    void everyKeyMisspelt_data();
    void everyKeyMisspelt();
    void soundFile_data();
    void soundFile();
    void exampleHasNone();
    void syntaxErrors_data();
    void syntaxErrors();
    void keyFile_data();
    void keyFile();
    void valueLog_data();
    void valueLog();
};

void CheckTest::findings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("findings");

    // The sound module ends inside [M] with a line break, so text appended to it adds keys to that
    // section until a new header follows. Cases that change one of its own lines call replace on a
    // copy, since the constant is shared by all rows.
    QTest::newRow("sound") << soundModule << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("every General key, the new ones too")
        << QByteArray("[General]\nKovra IP=127.0.0.1\nKovra Port=7001\nName on Kovra=Mon\n"
                      "Key File=k\nMonitorCycle=500\nStale After=4000\nReconnect Interval=0\n"
                      "Value Timeout=0\nValue Log=values.csv\nJournal File=journal.csv\n")
        << QStringList();
    // A value is divided by the full scale, so the factor is the scale in force over the one
    // meant: 1000000 / 1000 = 1000 times smaller. If the meant scale is the larger, the wording
    // turns round: 25000000 / 1000000 = 25 times larger.
    QTest::newRow("unknown key with the closest known one")
        << soundModule + "full_scal=1000\n"
        << QStringList { "Pelun.ini: [M] full_scal: unknown key; full scale stays 1000000: values "
                         "read 1000 times smaller than with 1000; did you mean full_scale?" };
    QTest::newRow("letter case counts")
        << soundModule + "Full_Scale=1000\n"
        << QStringList { "Pelun.ini: [M] Full_Scale: unknown key; full scale stays 1000000: values "
                         "read 1000 times smaller than with 1000; did you mean full_scale?" };
    // What a misspelt full scale does to every value, worked out from the value meant.
    QTest::newRow("a misspelt full scale above the one in force")
        << soundModule + "full_scael=2.5e7\n"
        << QStringList { "Pelun.ini: [M] full_scael: unknown key; full scale stays 1000000: values "
                         "read 25 times larger than with 25000000; did you mean full_scale?" };
    // The scale in force is the one the file sets correctly, not the default: 3000 / 1000 = 3.
    QTest::newRow("a misspelt full scale beside the one in force")
        << soundModule + "full_scale=3000\nfullscale=1000\n"
        << QStringList { "Pelun.ini: [M] fullscale: unknown key; full scale stays 3000: values "
                         "read 3 times smaller than with 1000; did you mean full_scale?" };
    // A value of 1k gives no number to compare with, so the finding leaves the factor out but
    // still names the key that was meant.
    QTest::newRow("a misspelt full scale that is no number")
        << soundModule + "full_sacle=1k\n"
        << QStringList { "Pelun.ini: [M] full_sacle: unknown key; full scale stays 1000000; did "
                         "you mean full_scale?" };
    // 1e6 and 1000000 are compared as numbers, not as text, so the slip is reported as having no
    // effect on the values.
    QTest::newRow("a misspelt full scale that is the one in force")
        << soundModule + "ful_scale=1e6\n"
        << QStringList { "Pelun.ini: [M] ful_scale: unknown key; full scale stays 1000000, the "
                         "same as with 1000000; did you mean full_scale?" };
    QTest::newRow("unknown key, nothing close")
        << QByteArray("[General]\nWhatever=1\n")
        << QStringList { "Pelun.ini: [General] Whatever: unknown key" };
    // A key known in another section is not treated as a misspelling: the finding says where it
    // belongs and suggests no other name.
    QTest::newRow("a key of another section")
        << soundModule + "MonitorCycle=500\n"
        << QStringList {
               "Pelun.ini: [M] MonitorCycle: not read in this section; it belongs in [General]"
           };
    // One finding covers the whole section. Its type key gets none of its own, although it is a
    // key that a module reads.
    QTest::newRow("a section of no module or level")
        << soundModule + "[N]\ntype=CT08\n"
        << QStringList {
               "Pelun.ini: [N]: no module or level of this name, so its keys are never read; did "
               "you mean M?"
           };
    // The second [General] header continues the first, as QSettings merges sections of one name.
    // Findings come sorted by section and key, capitals before small letters, so Position in
    // Window stands before full_scale. The unreadable full scale gives two: first that it reads as
    // 0, then what a divisor of 0 does to the readout.
    QTest::newRow("values that do not convert")
        << soundModule
            + "full_scale=1k\nPosition in Window=a, 1\n[General]\nMonitorCycle=1 s\n"
              "Kovra Port=70000\n"
        << QStringList {
               "Pelun.ini: [General] Kovra Port: '70000' is not a port number (0 to 65535); reads "
               "as 0",
               "Pelun.ini: [General] MonitorCycle: '1 s' is not a whole number; reads as 0",
               "Pelun.ini: [M] Position in Window: item 'a' is not a whole number; reads as 0",
               "Pelun.ini: [M] full_scale: '1k' is not a number; reads as 0",
               "Pelun.ini: [M] full_scale: 0 divides every value by zero; the readout shows only "
               "out-of-range marks and dashes",
           };
    // The second finding follows from the first: parent=true reads as off, which leaves driver d
    // without a parent. It comes after the finding on parent because it concerns the modules of a
    // driver together, not one key.
    QTest::newRow("a flag other than 0 or 1")
        << QByteArray(soundModule).replace("parent=1", "parent=true")
        << QStringList {
               "Pelun.ini: [M] parent: 'true' is neither 0 nor 1; reads as off (only 1 switches it "
               "on)",
               "Pelun.ini: [M] driver: no module on 'd' has parent=1, so nothing sets the device "
               "up or restarts its count",
           };
    // QSettings splits an unquoted value at its commas, and a list of two items converts to an
    // empty string. That is why the name reads as '' and not as its first item.
    QTest::newRow("a text that became a list")
        << QByteArray("[General]\nName on Kovra=a, b\n")
        << QStringList { "Pelun.ini: [General] Name on Kovra: 'a, b' holds a comma, so it is a "
                         "list; reads as '' (put the value in double quotes)" };
    QTest::newRow("negative full scale") << soundModule + "full_scale=-5\n"
                                         << QStringList { "Pelun.ini: [M] full_scale: -5 is "
                                                          "negative; every positive value reads "
                                                          "below 0" };
    QTest::newRow("full scale not finite")
        << soundModule + "full_scale=inf\n"
        << QStringList { "Pelun.ini: [M] full_scale: inf is not finite; every value reads as 0 or "
                         "as no number" };
    // parent is missing here as well, but with no driver name there is no device to ask a parent
    // for, so that finding must not appear.
    QTest::newRow("module without driver or ch")
        << QByteArray("[General]\nModuleNames=M\n[M]\ntype=CT08\n")
        << QStringList {
               "Pelun.ini: [M] driver: missing; the panel talks to a driver with an empty name",
               "Pelun.ini: [M] ch: missing; the channel address is '.'",
           };
    // A repeated name is reported once with its count, not once per repeat. L is both repeated and
    // without a section, so it gets two findings, the count first.
    QTest::newRow("names listed twice or without a section")
        << QByteArray(soundModule).replace("ModuleNames=M", "ModuleNames=M, Ghost, M")
            + "[Levels]\nLevelNames=L, L\n"
        << QStringList {
               "Pelun.ini: [General] ModuleNames: 'M' is listed 2 times; each entry reads the "
               "same section",
               "Pelun.ini: [General] ModuleNames: 'Ghost' has no section of its own; it takes "
               "every default",
               "Pelun.ini: [Levels] LevelNames: 'L' is listed 2 times; each entry reads the same "
               "section",
               "Pelun.ini: [Levels] LevelNames: 'L' has no section of its own; it takes every "
               "default",
           };
    // The finding goes to the module listed later and names the earlier one. B has no parent=1 of
    // its own and needs none, because A sets up the same driver d.
    QTest::newRow("two modules in one cell")
        << QByteArray("[General]\nModuleNames=A, B\n[A]\ndriver=d\nch=a\nparent=1\n"
                      "Position in Window=1, 2\n[B]\ndriver=d\nch=b\nPosition in Window=1, 2\n")
        << QStringList { "Pelun.ini: [B] Position in Window: column 1, row 2 is also the cell of "
                         "A; the panels overlap" };
    QTest::newRow("row and column out of range")
        << soundModule + "Position in Window=-1, 10000\n"
        << QStringList {
               "Pelun.ini: [M] Position in Window: item '-1' is outside 0 to 9999; counts as 0",
               "Pelun.ini: [M] Position in Window: item '10000' is outside 0 to 9999; counts as 0",
           };
    // A reversed range is still usable, as its ends are swapped, while 20 to 20 holds no value at
    // all. The two colours fail differently: an item out of range makes the colour invalid, too
    // few items make it white.
    QTest::newRow("level range reversed, empty, colour invalid")
        << QByteArray("[Levels]\nLevelNames=A, B\n[A]\nRange=8, 2\nColor=0, 256, 0\n"
                      "[B]\nRange=20, 20\nColor=1, 2\n")
        << QStringList {
               "Pelun.ini: [A] Color: item '256' is outside 0 to 255; the colour reads as invalid",
               "Pelun.ini: [A] Range: '8, 2' is given high to low; reads as the band 2 to 8",
               "Pelun.ini: [B] Color: '1, 2' has fewer than 3 items (red, green, blue); reads as "
               "white",
               "Pelun.ini: [B] Range: 20 to 20 is an empty band; no value lies in it",
           };
    // A missing Cycle and a Cycle of 0 both end in a blink of 1000 ms, but the finding names the
    // key at fault: Brink in A, Cycle in B. The three ranges only touch, so no overlap mixes into
    // the result.
    QTest::newRow("blinking without a cycle, settings that blinking alone reads")
        << QByteArray("[Levels]\nLevelNames=A, B, C\n[A]\nRange=0, 1\nBrink=1\n"
                      "[B]\nRange=1, 2\nBrink=1\nCycle=0\n"
                      "[C]\nRange=2, 3\nColor2=1, 2, 3\nEventWCycle=1\n")
        << QStringList {
               "Pelun.ini: [A] Brink: blinks without Cycle; blinks every 1000 ms",
               "Pelun.ini: [B] Cycle: 0 is no blink period; blinks every 1000 ms",
               "Pelun.ini: [C] Color2: not read, since Brink is not 1",
               "Pelun.ini: [C] EventWCycle: has no effect, since the level does not blink (Brink "
               "is not 1)",
           };
    // Level A and Flood Alarms hold values within bounds and must stay silent, which shows that
    // the limits are not drawn too tight. A negative On Delay becomes 0, whereas a bad Flood
    // Minutes or Max Shelve falls back to its default.
    QTest::newRow("alarm priorities, filters and flood bounds")
        << QByteArray("[General]\nMax Shelve=0\nFlood Alarms=12\nFlood Minutes=x\n"
                      "[Levels]\nLevelNames=A, B, C\n[A]\nRange=0, 1\nPriority=1\n"
                      "On Delay=2000\nOff Delay=500\nDeadband=0.2\n"
                      "[B]\nRange=1, 2\nPriority=5\nOn Delay=-1\nDeadband=-0.5\n"
                      "[C]\nRange=2, 3\nPriority=0\n")
        << QStringList {
               "Pelun.ini: [B] Deadband: '-0.5' is below 0; the alarm returns as if it were 0",
               "Pelun.ini: [B] On Delay: '-1' is below 0; reads as 0: no delay",
               "Pelun.ini: [B] Priority: '5' is outside 1 to 4; the level has no priority of its "
               "own (an alarm by its blink is of priority 3)",
               "Pelun.ini: [C] Priority: '0' is outside 1 to 4; the level has no priority of its "
               "own (an alarm by its blink is of priority 3)",
               "Pelun.ini: [General] Flood Minutes: 'x' is not a whole number; the default holds",
               "Pelun.ini: [General] Max Shelve: '0' is below 1; the default holds",
           };
    // Priority follows the order of LevelNames, not the width of a band. Normal (0 to 5) and High
    // (4 to 10) share 4 to 5, which goes to Normal. Inner (6 to 7) lies inside High and is listed
    // after it, so no value is left for it.
    QTest::newRow("overlapping bands: the first listed wins")
        << QByteArray("[Levels]\nLevelNames=Normal, High, Inner\n[Normal]\nRange=0, 5\n"
                      "[High]\nRange=4, 10\n[Inner]\nRange=6, 7\n")
        << QStringList {
               "Pelun.ini: [High] Range: overlaps Normal from 4 to 5; Normal wins there (listed "
               "first)",
               "Pelun.ini: [Inner] Range: lies wholly within the band of High, which is listed "
               "first and wins; Inner never matches",
           };
    // A shared end point is not an overlap: 0 to 5 beside 5 to 10 is the normal way to join two
    // levels.
    QTest::newRow("bands that only touch") << QByteArray("[Levels]\nLevelNames=A, B\n[A]\nRange=0, "
                                                         "5\n[B]\nRange=5, 10\n")
                                           << QStringList();
    QTest::newRow("a driver no parent sets up")
        << QByteArray(soundModule).replace("parent=1\n", "")
        << QStringList { "Pelun.ini: [M] driver: no module on 'd' has parent=1, so nothing sets "
                         "the device up or restarts its count" };
    QTest::newRow("a type that no device has")
        << QByteArray(soundModule).replace("CT08", "ct08")
        << QStringList { "Pelun.ini: [M] type: 'ct08' is neither CT08 nor 974 (letter case "
                         "counts); the device gets no set-up of its type" };
    // The finding lands on MonitorCycle although the type of M causes it. The same 500 draws none
    // in the row with every General key, where no module is a 974.
    QTest::newRow("a 974 with a cycle under a second")
        << QByteArray(soundModule).replace("CT08", "974") + "[General]\nMonitorCycle=500\n"
        << QStringList { "Pelun.ini: [General] MonitorCycle: 500 is under 1000, too short for the "
                         "974 counter of M, whose count preset counts whole seconds" };
    // The doubled backslashes put \n and \t into the file as two characters each, and QSettings
    // turns them into a line break and a tab. The line break is taken out of id, as it would end
    // the line being sent; the tab in ch stays.
    QTest::newRow("control characters in texts sent on the wire")
        << QByteArray(soundModule).replace("id=1", "id=x\\nSystem>evil").replace("ch=c", "ch=c\\t")
        << QStringList {
               "Pelun.ini: [M] ch: holds control characters; they are sent as they are",
               "Pelun.ini: [M] id: holds a line break or NUL; removed, reads as 'xSystem>evil'",
           };
    // A name cannot start a line of its own or steer the terminal: its control characters are
    // written as codes.
    QTest::newRow("control characters in names and keys")
        << QByteArray(soundModule)
                .replace("ModuleNames=M",
                         "ModuleNames=M, A\\nB, \\x1b[2J, \xe2\x80\xae"
                         "C")
            + "full\tscale=1\n"
        << QStringList {
               "Pelun.ini: [M] full\\u0009scale: unknown key; full scale stays 1000000: values "
               "read "
               "1000000 times smaller than with 1; did you mean full_scale?",
               "Pelun.ini: [General] ModuleNames: 'A\\u000AB' has no section of its own; it "
               "takes every default",
               "Pelun.ini: [General] ModuleNames: '\\u001B[2J' has no section of its own; it "
               "takes every default",
               "Pelun.ini: [General] ModuleNames: '\\u202EC' has no section of its own; it "
               "takes every default",
           };
    // The character after d in driver has no Latin-1 code and would go out as '?'. The é in the
    // name has one, so it draws no finding.
    QTest::newRow("text outside Latin-1 on the wire, not in a label")
        << QByteArray(soundModule).replace("driver=d", "driver=d\xe2\x82\xac")
            + "[General]\nName on Kovra=P\xc3\xa9lun\n"
        << QStringList { "Pelun.ini: [M] driver: holds text outside Latin-1; it is sent as '?'" };
}

// Each key the program reads, with two neighbouring letters swapped, a letter dropped or one
// doubled, in a section where it is read: the check names the key that was meant.
void CheckTest::everyKeyMisspelt_data()
{
    // Only the two ends of the finding are stored, because some keys get more text between them,
    // such as the effect of a misspelt full_scale.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("place"); // how the finding starts
    QTest::addColumn<QString>("meant"); // and how it ends
    using KnownKeys::Scope;
    // The misspelt key is appended, so each text has to end inside the section under test. A
    // section counts as a module or level only when it is listed, hence LevelNames=L before [L];
    // otherwise the whole section would be reported instead of the key.
    const QMap<Scope, QByteArray> sections {
        { Scope::General, "[General]\n" },
        { Scope::Levels, "[Levels]\n" },
        { Scope::Module, soundModule },
        { Scope::Level, "[Levels]\nLevelNames=L\n[L]\nRange=0, 1\n" },
    };
    const QMap<Scope, QString> sectionNames { { Scope::General, QStringLiteral("General") },
                                              { Scope::Levels, QStringLiteral("Levels") },
                                              { Scope::Module, QStringLiteral("M") },
                                              { Scope::Level, QStringLiteral("L") } };
    // The rows come from the same table the check uses, so a key added there is tested without any
    // change here.
    for (const KnownKeys::Key &key : KnownKeys::all()) {
        const QString &name = key.name;
        // For Cycle the middle is 5 / 2 = 2, which gives Ccyle, Cyle and Cyccle. Names need at
        // least two letters: with one, middle is 0 and the swap would index -1.
        const int middle = int(name.size()) / 2;
        QString swapped = name;
        swapped[middle - 1] = name.at(middle);
        swapped[middle] = name.at(middle - 1);
        QString dropped = name;
        dropped.remove(middle, 1);
        QString doubled = name;
        doubled.insert(middle, name.at(middle));
        for (const QString &slip : { swapped, dropped, doubled }) {
            // Swapping two equal letters changes nothing, and a slip may happen to be another key
            // of the same scope. Neither is a misspelling that could be reported.
            if (slip == name || KnownKeys::find(key.scope, slip))
                continue;
            QTest::addRow("%s as %s", qPrintable(name), qPrintable(slip))
                << sections.value(key.scope) + slip.toUtf8() + "=1\n"
                << QStringLiteral("Pelun.ini: [%1] %2: unknown key; ")
                       .arg(sectionNames.value(key.scope), slip)
                << QStringLiteral("did you mean %1?").arg(name);
        }
    }
}

void CheckTest::everyKeyMisspelt()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, place);
    QFETCH(QString, meant);
    const QStringList found = checked(ini);
    // One matching finding is enough, since the value 1 does not suit every key and the rest of
    // the text may draw findings of its own. On failure all of them are printed.
    QVERIFY2(std::any_of(found.cbegin(), found.cend(),
                         [&](const QString &finding) {
                             return finding.startsWith(place) && finding.endsWith(meant);
                         }),
             qPrintable(found.join(QLatin1Char('\n'))));
}

void CheckTest::soundFile_data()
{
    // The row for a missing file expects the system's own error text, so it holds only where that
    // message is in English.
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("none") << QString() << QStringList();
    QTest::newRow("readable") << QStringLiteral(PELUN_EXAMPLES "/alarm.wav") << QStringList();
    QTest::newRow("missing") << QStringLiteral("/no such folder/alarm.wav")
                             << QStringList { "Pelun.ini: [Loud] Sound: cannot open '/no such "
                                              "folder/alarm.wav' (/no such folder/alarm.wav): No "
                                              "such file or directory; the level plays no sound" };
    QTest::newRow("a list") << QStringLiteral("alarm.wav, x")
                            << QStringList { "Pelun.ini: [Loud] Sound: 'alarm.wav, x' holds a "
                                             "comma, so it is a list; reads as '' (put the value "
                                             "in double quotes)" };
}

// A level's sound is opened as the program opens it; one that cannot be is a finding.
void CheckTest::soundFile()
{
    QFETCH(QString, sound);
    // An empty sound leaves the key out altogether, which is a different case from a Sound key
    // with an empty value.
    const QByteArray line = sound.isEmpty() ? QByteArray() : "Sound=" + sound.toUtf8() + "\n";
    QTEST(checked("[Levels]\nLevelNames=Loud\n[Loud]\nLevel=4\n" + line), "findings");
}

void CheckTest::findings()
{
    QFETCH(QByteArray, ini);
    QTEST(checked(ini), "findings");
}

// Guards the example configuration: a change to it, or a new check that objects to it, fails here.
void CheckTest::exampleHasNone()
{
    QSettings example(QStringLiteral(PELUN_EXAMPLES "/Pelun.ini"), QSettings::IniFormat);
    // The codec has to be set before the first value is read; without it QSettings would take the
    // UTF-8 bytes of the file for Latin-1.
    example.setIniCodec("UTF-8");
    QCOMPARE(findingsOf(checkConfiguration(example)), QStringList());
}

void CheckTest::syntaxErrors_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("errors"); // "LINE: problem"

    // Filled by two chained arg calls, the line number first and then the text, because each call
    // replaces the lowest marker still left.
    const QString notALine
        = QStringLiteral("%1: '%2' is neither key=value, a [section] header nor a comment");
    QTest::newRow("sound") << QByteArray("[General]\nKovra IP=127.0.0.1\n[M]\nid=1\n")
                           << QStringList();
    QTest::newRow("comments and blank lines")
        << QByteArray("; first\n\n  \t\n[General]\n ; indented\nx=1 ; behind a value\n")
        << QStringList();
    QTest::newRow("a value carried over lines by quotes or a backslash")
        << QByteArray("[M]\nid=\"one\ntwo\"\nch=a\\\nb\ndriver=d\n") << QStringList();
    QTest::newRow("CR LF and a key with an empty value")
        << QByteArray("[General]\r\nKovra IP=\r\n") << QStringList();
    // QSettings takes the mark for a line of its own, which it cannot read, and says
    // FormatError; every key reads as written all the same.
    QTest::newRow("a UTF-8 byte order mark")
        << QByteArray("\xef\xbb\xbf[General]\nKovra IP=1\n") << QStringList();
    // The error carries the number of the header's own line, and the id=1 below it is not reported
    // as well.
    QTest::newRow("a section header without its ]")
        << QByteArray("[General]\nKovra IP=127.0.0.1\n[Mon1\nid=1\n")
        << QStringList { "3: section header '[Mon1' has no closing ']'" };
    // Lines count from 1, and the quoted text is free of the indent and of the carriage return at
    // the end.
    QTest::newRow("the first line, indented, with CR LF")
        << QByteArray("  [General\r\nKovra IP=127.0.0.1\r\n")
        << QStringList { "1: section header '[General' has no closing ']'" };
    // In the third line the ; starts a comment before the = is reached, so only ModuleNames is
    // left and it counts as a line without =.
    QTest::newRow("a line without =, and a ; that ends the line before it")
        << QByteArray("[General]\nKovra IP 127.0.0.1\nModuleNames ; =M\n")
        << QStringList { notALine.arg(2).arg("Kovra IP 127.0.0.1"),
                         notALine.arg(3).arg("ModuleNames") };
    // QSettings takes only ; as the start of a comment. A # line is therefore an error like any
    // other line without =, with a hint added.
    QTest::newRow("a # comment") << QByteArray("[General]\n# the server\nKovra IP=127.0.0.1\n")
                                 << QStringList { notALine.arg(2).arg("# the server")
                                                  + " (comments start with ';')" };
    QTest::newRow("counted after a value over two lines")
        << QByteArray("[M]\nid=\"a\nb\"\n[N\n")
        << QStringList { "4: section header '[N' has no "
                         "closing ']'" };
}

// Each line that QSettings cannot read, by its number; and QSettings says FormatError exactly
// when there is one.
void CheckTest::syntaxErrors()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, errors);
    QStringList found;
    for (const IniSyntaxError &error : iniSyntaxErrors(ini))
        found.append(QStringLiteral("%1: %2").arg(error.line).arg(error.problem));
    QCOMPARE(found, errors);

    const IniFile file(ini);
    const auto settings = file.open();
    // QSettings parses sections only when they are asked for. Reading all keys forces that, so
    // that status() also covers lines without = inside a section.
    settings->allKeys();
    const bool byteOrderMark = ini.startsWith("\xef\xbb\xbf");
    // Both sides are truth values, so this fails when QSettings complains and no error was found
    // as well as the other way round. The byte order mark is the one exception, and the lookup
    // after it shows that the keys still read.
    QCOMPARE(settings->status() == QSettings::FormatError, !errors.isEmpty() || byteOrderMark);
    if (byteOrderMark)
        QCOMPARE(settings->value(QStringLiteral("Kovra IP")).toString(), QStringLiteral("1"));
}

// The setting names the file without its ending: it says keys, while the file written is keys.key,
// and the findings show the full name.
void CheckTest::keyFile_data()
{
    QTest::addColumn<QByteArray>("keys"); // nothing is written when empty
    QTest::addColumn<QString>("finding"); // {dir}: the folder of the files
    QTest::newRow("readable") << QByteArray("k0 k1\n") << QString();
    QTest::newRow("missing") << QByteArray()
                             << "Pelun.ini: [General] Key File: cannot open "
                                "{dir}/keys.key ({dir}/keys.key): No such file or "
                                "directory";
    // Keys are counted from 1, so the second one is at fault. The literal is split because c is a
    // hex digit and would otherwise be read as part of the escape before it.
    QTest::newRow("a key outside Latin-1")
        << QByteArray("k0 s\xe2\x82\xac"
                      "cret\n")
        << "Pelun.ini: [General] Key File: key 2 of {dir}/keys.key holds text outside Latin-1; it "
           "cannot be sent as it stands";
}

void CheckTest::keyFile()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, finding);
    const IniFile file { QByteArray() };
    // Empty contents mean that no file is written at all, which is what the row for a missing file
    // needs.
    if (!keys.isEmpty())
        file.writeBeside(QStringLiteral("keys.key"), keys);
    file.writeBeside(QStringLiteral("Pelun.ini"),
                     "[General]\nKey File=" + file.folder().toUtf8() + "/keys\n");
    const QStringList findings = findingsOf(checkKeyFile(*file.open()));
    // The folder is known only once the IniFile exists, so the table holds {dir} and the real path
    // is put in here.
    const QStringList expected = finding.isEmpty()
        ? QStringList()
        : QStringList { QString(finding).replace(QStringLiteral("{dir}"), file.folder()) };
    QCOMPARE(findings, expected);
    // A finding may tell which key is wrong but must not print it. The plain ASCII end of the key
    // is searched for, so it would be found however the character before it was written.
    QVERIFY(!findings.join(QString()).contains(QStringLiteral("cret")));
}

void CheckTest::valueLog_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("finding");
    QTest::newRow("a regular file") << "file" << QString();
    // A log that does not exist yet is no finding, unlike a missing key file.
    QTest::newRow("not there yet") << "" << QString();
    // Nothing holds the other end of the pipe, so a check that opened it for reading alone and
    // waited would hang in this row instead of failing.
    QTest::newRow("a named pipe")
        << "pipe"
        << "Pelun.ini: [General] Value Log: {dir}/values.csv is no regular file; the histories "
           "are not filled from it, and as a named pipe it is written only while a program "
           "reads it";
    QTest::newRow("a folder") << "folder"
                              << "Pelun.ini: [General] Value Log: {dir}/values.csv is no regular "
                                 "file; the histories are not filled from it";
}

void CheckTest::valueLog()
{
    QFETCH(QString, made);
    QFETCH(QString, finding);
    const IniFile file { QByteArray() };
    const QString path = file.folder() + QStringLiteral("/values.csv");
    // An empty value matches no branch, so nothing is created. QVERIFY expands to a single
    // statement, which lets it stand between if and else without braces.
    if (made == QLatin1String("file"))
        file.writeBeside(QStringLiteral("values.csv"), "time\r\n");
    else if (made == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (made == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    file.writeBeside(QStringLiteral("Pelun.ini"), "[General]\nValue Log=" + path.toUtf8() + "\n");
    const QStringList expected = finding.isEmpty()
        ? QStringList()
        : QStringList { QString(finding).replace(QStringLiteral("{dir}"), file.folder()) };
    QCOMPARE(findingsOf(checkValueLog(*file.open())), expected);
}

// Runs with a QCoreApplication only, so the checks have to work without a display.
QTEST_GUILESS_MAIN(CheckTest)
#include "tst_check.moc"
