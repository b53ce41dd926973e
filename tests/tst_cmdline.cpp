/*
 * Runs the built program as a child process and checks its exit status and the first lines it
 * prints. Data rows give the arguments and, where it matters, the configuration file; the test
 * body prepares a temporary working directory, calls run, and compares the Outcome with the row.
 * The rows fix a scheme of statuses: 0 for success, 1 when a start or a named file fails, 2 for
 * wrong usage or for findings of --check. Nothing is shared between rows but constants, so they
 * can run alone or in a different order.
 */
#include "IniFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// Never reached: a process that got as far as connecting would find no listener here. The
// key file is missing in every case that would run on, so the program ends before that.
const QByteArray localConfig = "[General]\nKovra IP=127.0.0.1\nKovra Port=1\nKey File=nokey\n";

// What a finished child left behind. The status stays -1 when the program crashed, did not start
// or ran out of time, a value no row expects, so such a run fails at the status comparison.
struct Outcome
{
    int status = -1;
    QStringList out;
    QStringList err;
};

// Splits output into lines without the empty piece after the final line feed: "a\nb\n" gives a and
// b. Just one such piece goes, so a blank line at the end of the output still shows up as an
// entry, and empty output gives an empty list.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Starts the program in workDir and collects its output once it has ended. A relative file name in
// the arguments or in the configuration is therefore looked up in workDir.
Outcome run(const QString &workDir, const QStringList &arguments)
{
    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its application object on a machine without a
    // display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Without one, Qt's own warning about it would come first on standard error.
    const QTemporaryDir runtimeDir;
    // The directory is removed when runtimeDir goes out of scope, so that object has to outlive
    // the child; it does, as it lives until this function returns.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    pelun.setProcessEnvironment(environment);
    pelun.setWorkingDirectory(workDir);
    pelun.start(QStringLiteral(PELUN_BINARY), arguments);
    Outcome outcome;
    // A program that opens its window instead of ending would keep the test waiting, hence the
    // limit of ten seconds. After kill, the second wait lets the child end before the QProcess is
    // destroyed.
    if (!pelun.waitForFinished(10000)) {
        pelun.kill();
        pelun.waitForFinished(5000);
        return outcome;
    }
    // After a crash the exit code means nothing, so it is taken over only from a normal exit.
    if (pelun.exitStatus() == QProcess::NormalExit)
        outcome.status = pelun.exitCode();
    outcome.out = linesOf(pelun.readAllStandardOutput());
    outcome.err = linesOf(pelun.readAllStandardError());
    return outcome;
}

} // namespace

// The command line as a user meets it: what each kind of call prints first, and its status.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLines_data();
    void commandLines();
    void qtOptionsAreSetAside_data();
    void qtOptionsAreSetAside();
    void unusableConfigurationSaysOneLine_data();
    void unusableConfigurationSaysOneLine();
};

// Each row fixes the stream, the status and up to two opening lines; lines after the second are
// not compared. An empty first demands that the stream has no lines at all.
void CommandLineTest::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("ini"); // Pelun.ini in the working directory; none when empty
    QTest::addColumn<int>("status");
    // Chooses the one stream that is compared; the other may hold anything.
    QTest::addColumn<bool>("onStdout");
    QTest::addColumn<QString>("first"); // {dir}: the working directory, {program}: the program
    QTest::addColumn<QString>("second"); // not looked at when empty

    const QString hint = QStringLiteral("Try 'pelun --help' for more information.");
    QTest::newRow("--help") << QStringList { "--help" } << QByteArray() << 0 << true
                            << "Usage: {program} [options]"
                            << "Monitor of counter channels on a Kovra message server.";
    QTest::newRow("-h") << QStringList { "-h" } << QByteArray() << 0 << true
                        << "Usage: {program} [options]" << QString();
    QTest::newRow("--help-all") << QStringList { "--help-all" } << QByteArray() << 0 << true
                                << "Usage: {program} [options]" << QString();
    QTest::newRow("--version") << QStringList { "--version" } << QByteArray() << 0 << true
                               << "pelun " PELUN_VERSION << QString();
    QTest::newRow("unknown option") << QStringList { "--bogus" } << QByteArray() << 2 << false
                                    << "pelun: Unknown option 'bogus'." << hint;
    QTest::newRow("-c without a file") << QStringList { "-c" } << QByteArray() << 2 << false
                                       << "pelun: Missing value after '-c'." << hint;
    QTest::newRow("--config without a file")
        << QStringList { "--config" } << QByteArray() << 2 << false
        << "pelun: Missing value after '--config'." << hint;
    // Pelun.ini does exist in this row, written from localConfig. A named file that is missing
    // must end the program and not fall back to that default file.
    QTest::newRow("-c of a missing file")
        << QStringList { "-c", "nosuch.ini" } << localConfig << 1 << false
        << "pelun: cannot read configuration file 'nosuch.ini': No such file or directory"
        << QString();
    QTest::newRow("-c with its file in the same word")
        << QStringList { "-cnosuch.ini" } << localConfig << 1 << false
        << "pelun: cannot read configuration file 'nosuch.ini': No such file or directory"
        << QString();
    // The test body creates the folder, so opening it fails for being a directory and not for
    // being absent.
    QTest::newRow("-c of a folder") << QStringList { "-c", "folder" } << localConfig << 1 << false
                                    << "pelun: cannot read configuration file 'folder': Is a "
                                       "directory"
                                    << QString();
    // With no file there is also no Key File entry, so the default name Pelun is used and gets the
    // ending .key. The missing default file is a warning on this path, and the status 1 comes from
    // the key file.
    QTest::newRow("default file missing: a warning, then the key file")
        << QStringList() << QByteArray() << 1 << false
        << "pelun.config: Pelun.ini: not found in {dir}; every key takes its default"
        << "Cannot open [Pelun.key]";
    QTest::newRow("key file: the name, then the path tried")
        << QStringList() << localConfig << 1 << false << "Cannot open [nokey.key]"
        << "Tried {dir}/nokey.key: No such file or directory (a relative name is taken from the "
           "working directory)";
    // The misspelt key leaves the full scale at its default, which is where the factor 1000000 in
    // the message comes from. The finding about full_scal comes before the one about the missing
    // driver, and the key file error that ends the program follows after the two lines compared
    // here.
    QTest::newRow("findings at a start are warnings")
        << QStringList { "-c", "Pelun.ini" } << localConfig + "ModuleNames=M\n[M]\nfull_scal=1\n"
        << 1 << false
        << "pelun.config: Pelun.ini: [M] full_scal: unknown key; full scale stays 1000000: values "
           "read 1000000 times smaller than with 1; did you mean full_scale?"
        << "pelun.config: Pelun.ini: [M] driver: missing; the panel talks to a driver with an "
           "empty name";
    // The window's application object takes Qt's own options; this one it must have taken
    // to get as far as the key file.
    QTest::newRow("Qt's own option") << QStringList { "-platform", "minimal" } << localConfig << 1
                                     << false << "Cannot open [nokey.key]" << QString();
    // No output and status 0 is the whole answer for a file without findings. The entry "present"
    // resolves to present.key, which the test body writes.
    QTest::newRow("--check of a clean file")
        << QStringList { "--check" } << QByteArray("[General]\nKey File=present\n") << 0 << true
        << QString() << QString();
    // Findings are the result asked for here, so they go to standard output without the
    // "pelun.config:" prefix that the same kind of line has at a start.
    QTest::newRow("--check with findings")
        << QStringList { "--check", "-c", "Pelun.ini" }
        << QByteArray("[General]\nKovra Port=x\nKey File=nokey\n") << 2 << true
        << "Pelun.ini: [General] Kovra Port: 'x' is not a port number (0 to 65535); reads as 0"
        << "Pelun.ini: [General] Key File: cannot open nokey.key ({dir}/nokey.key): No such file "
           "or "
           "directory";
    // A missing default file is a finding with status 2, while a missing file named with -c is an
    // error with status 1, as the last row shows.
    QTest::newRow("--check of a missing default file")
        << QStringList { "--check" } << QByteArray() << 2 << true
        << "Pelun.ini: not found in {dir}; every key takes its default"
        << "Pelun.ini: [General] Key File: cannot open Pelun.key ({dir}/Pelun.key): No such file "
           "or "
           "directory";
    QTest::newRow("a start on a file that does not parse")
        << QStringList { "-c", "Pelun.ini" } << localConfig + "ModuleNames=M\n[M\nid=1\n"
        << 1 << false << "pelun: Pelun.ini:6: section header '[M' has no closing ']'" << QString();
    QTest::newRow("a start on a default file that does not parse")
        << QStringList() << localConfig + "Kovra Port 7000\n"
        << 1 << false
        << "pelun: Pelun.ini:5: 'Kovra Port 7000' is neither key=value, a [section] header nor a "
           "comment"
        << QString();
    QTest::newRow("--check of a file that does not parse")
        << QStringList { "--check" } << QByteArray("[General]\n# server\nKey File=present\n[M\n")
        << 2 << true
        << "Pelun.ini:2: '# server' is neither key=value, a [section] header nor a comment "
           "(comments start with ';')"
        << "Pelun.ini:4: section header '[M' has no closing ']'";
    QTest::newRow("--check writes control characters as codes")
        << QStringList { "--check" }
        << QByteArray("[General]\nKey File=present\nModuleNames=\"a\\nb\"\n") << 2 << true
        << "Pelun.ini: [General] ModuleNames: 'a\\u000Ab' has no section of its own; it takes "
           "every default"
        << QString();
    // Here the argument itself holds a real line feed, and the message must still fit on one line.
    QTest::newRow("--check of a named file with a line feed in its name")
        << QStringList { "--check", "-c", "no\nsuch.ini" } << localConfig << 1 << false
        << "pelun: cannot read configuration file 'no\\u000Asuch.ini': No such file or directory"
        << QString();
    QTest::newRow("--check of a missing named file")
        << QStringList { "--check", "-c", "nosuch.ini" } << localConfig << 1 << false
        << "pelun: cannot read configuration file 'nosuch.ini': No such file or directory"
        << QString();
}

void CommandLineTest::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, ini);
    QFETCH(int, status);
    QFETCH(bool, onStdout);
    QFETCH(QString, first);
    QFETCH(QString, second);

    // Every row gets a fresh directory, so neither a file nor a key can be left over from an
    // earlier one.
    QTemporaryDir workDir;
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("folder")));
    QFile key(workDir.filePath(QStringLiteral("present.key")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("k0 k1\n");
    key.close();
    // The block closes the file before the program starts; otherwise the text could still sit in
    // the buffer and the program would read an empty file.
    if (!ini.isEmpty()) {
        QFile file(workDir.filePath(QStringLiteral("Pelun.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const Outcome outcome = run(workDir.path(), arguments);
    const auto expanded = [&workDir](QString line) {
        // The program may see its working directory with symbolic links resolved, while the
        // temporary path can still contain one, so the expected text uses the canonical form.
        return line.replace(QStringLiteral("{dir}"), QFileInfo(workDir.path()).canonicalFilePath())
            .replace(QStringLiteral("{program}"), QStringLiteral(PELUN_BINARY));
    };
    const QStringList lines = onStdout ? outcome.out : outcome.err;
    QCOMPARE(outcome.status, status);
    // value(0) gives an empty string when there is no line, so a silent program fails the
    // comparison instead of reading past the list. For a row with an empty first that would also
    // match a blank line, which is why the last check asks for no lines at all.
    QCOMPARE(lines.value(0), expanded(first));
    if (!second.isEmpty())
        QCOMPARE(lines.value(1), expanded(second));
    if (first.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// Mixes Qt's options with the program's own. Had an option or its value been left for the
// program's parser, it would be refused or mistaken for something else and the expected answer
// would not come.
void CommandLineTest::qtOptionsAreSetAside_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("first"); // on standard output

    // Every option that Qt 5.15's application objects and X11 platform plugin take, with a
    // value where it takes one: none of them is the program's, nor its value.
    const QList<QStringList> qtOptions {
        { "-platform", "offscreen" },
        { "-platformpluginpath", "/nowhere" },
        { "-platformtheme", "none" },
        { "-plugin", "none" },
        { "-qwindowgeometry", "400x300+10+10" },
        { "-qwindowtitle", "Plant -c" },
        { "-qwindowicon", "pelun.svg" },
        { "-style", "Fusion" },
        { "-style=Fusion" },
        { "-stylesheet", "look.qss" },
        { "-stylesheet=look.qss" },
        { "-session", "s1" },
        { "-session=s1" },
        { "-reverse" },
        { "-widgetcount" },
        { "-title", "Plant" },
        { "-icon", "pelun.svg" },
        { "-name", "pelun" },
        { "-nograb" },
        { "-dograb" },
        { "-testability" },
        { "-display", ":0" },
        { "-geometry", "400x300" },
        { "-visual", "TrueColor" },
        { "-ncols", "16" },
        { "-cmap" },
        { "-im", "xim" },
        { "-inputstyle", "onthespot" },
        { "-sync" },
        { "-qmljsdebugger=port:3768" },
        { "-qmljsdebugger", "port:3768" },
        { "-qdevel" },
        { "-qdebug" },
        { "--platform", "offscreen" },
    };
    const QString version = QStringLiteral("pelun " PELUN_VERSION);
    // --version stands right after the option, so an option without a value must not swallow it,
    // and one with a value must take exactly one word. For "-title Plant --version" the words go
    // to Qt, Qt and the program.
    for (const QStringList &option : qtOptions)
        QTest::newRow(qPrintable(option.join(QLatin1Char(' ')) + QStringLiteral(" --version")))
            << option + QStringList { "--version" } << 0 << version;
    QTest::newRow("--version between two")
        << QStringList { "-platform", "offscreen", "--version", "-reverse" } << 0 << version;
    QTest::newRow("--help") << QStringList { "-style", "Fusion", "--help", "-nograb" } << 0
                            << "Usage: {program} [options]";
    // The check of a clean file prints nothing, so the expected first line is empty.
    QTest::newRow("--check") << QStringList { "-platform", "offscreen", "--check", "-title", "T" }
                             << 0 << QString();
    // -testability takes no value, so the --check behind it must still reach the program, and so
    // must the -c with its file.
    QTest::newRow("-c after them")
        << QStringList { "-name", "pelun", "-testability", "--check", "-c", "Pelun.ini" } << 0
        << QString();
}

void CommandLineTest::qtOptionsAreSetAside()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, first);
    const IniFile workDir("[General]\nKey File=present\n");
    workDir.writeBeside(QStringLiteral("present.key"), "k0\n");
    const Outcome outcome = run(workDir.folder(), arguments);
    // Checked before the status, so that a failure shows what the program complained about and not
    // just a wrong number.
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err.join(QLatin1Char('\n'))));
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.out.value(0),
             QString(first).replace(QStringLiteral("{program}"), QStringLiteral(PELUN_BINARY)));
}

// One row names a file that is not in the folder, the other the file with the broken headers. They
// fail at different stages, reading and parsing, and must look the same from outside.
void CommandLineTest::unusableConfigurationSaysOneLine_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("cannot be read") << QStringLiteral("x.ini");
    QTest::newRow("does not parse") << QStringLiteral("Pelun.ini");
}

// The one line is all there is: no window, no key-file message, nothing on standard output.
void CommandLineTest::unusableConfigurationSaysOneLine()
{
    QFETCH(QString, file);
    // Both section headers lack their closing bracket. A start must stop at one message, where
    // --check would list the two.
    const IniFile workDir(localConfig + "[M\nid=1\n[N\nid=2\n");
    const Outcome outcome = run(workDir.folder(), { QStringLiteral("-c"), file });
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err.size(), 1);
    QVERIFY(outcome.out.isEmpty());
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_cmdline.moc"
