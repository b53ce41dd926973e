/*
 * Runs the built program as a child process and judges it by its exit status, its output, the
 * lines it exchanges with a loopback peer and the files it leaves. Starts that must fail go
 * through one helper, which waits for the process to end by itself and searches its stderr. The
 * tests that need a running program write a configuration with the peer's port first, start the
 * program in that folder, and use its connection as the sign that it is up.
 */
#include "IniFile.h"
#include "loopback/LoopbackPeer.h"

#include <QProcess>
#include <QtTest>

namespace {

// The program, started in workDir, ends by itself with the status and says why on stderr.
void endsAtStart(const QString &workDir, const QStringList &arguments, const QString &message,
                 int status = 1, const QString &loggingRules = QString())
{
    QProcess pelun;
    pelun.setWorkingDirectory(workDir);
    // Without rules the child inherits the test's own environment unchanged.
    if (!loggingRules.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        pelun.setProcessEnvironment(environment);
    }
    pelun.start(QStringLiteral(PELUN_BINARY), arguments);
    // A program that starts up instead of giving up runs into this timeout. A failed check returns
    // from this helper only, not from the test, so callers make it their last statement.
    QVERIFY(pelun.waitForFinished(10000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(pelun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pelun.exitCode(), status);
    const QString errors = QString::fromLocal8Bit(pelun.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

} // namespace

// The program as a user starts it: its command line, its configuration file and its
// connection, seen from outside the process.
class MainTest : public QObject
{
    Q_OBJECT

private slots:
    void badCommandLine_data();
    void badCommandLine();
    void configFileSelection_data();
    void configFileSelection();
    void noConfigAndNoDefaultKeyFile_data();
    void noConfigAndNoDefaultKeyFile();
    void answersTheServerWithoutShowingTheKey();
    void resetWindow_data();
    void resetWindow();
};

void MainTest::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList { "--bogus" } << "Unknown option 'bogus'.";
    QTest::newRow("-c without a file") << QStringList { "-c" } << "Missing value after '-c'.";
    QTest::newRow("--config without a file")
        << QStringList { "--config" } << "Missing value after '--config'.";
}

void MainTest::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir workDir;
    // Differs from the helper's default of 1, the status expected when the key file cannot be
    // opened.
    constexpr int badCommandLineStatus = 2;
    endsAtStart(workDir.path(), arguments, message, badCommandLineStatus);
}

// Each configuration names a key file that does not exist, so the one that was read shows in
// the message with which the program ends, before it opens its window.
void MainTest::configFileSelection_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("-c") << QStringList { "-c", "chosen.ini" } << "Cannot open [from-chosen.key]";
    QTest::newRow("--config") << QStringList { "--config", "chosen.ini" }
                              << "Cannot open [from-chosen.key]";
    QTest::newRow("without the option") << QStringList() << "Cannot open [from-working-dir.key]";
}

void MainTest::configFileSelection()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Both configurations exist in every row, so the rows with an option also show that the named
    // file wins over the one in the working directory.
    const IniFile workDir("[General]\nKey File=from-working-dir\n");
    workDir.writeBeside("chosen.ini", "[General]\nKey File=from-chosen\n");
    endsAtStart(workDir.folder(), arguments, message);
}

void MainTest::noConfigAndNoDefaultKeyFile_data()
{
    QTest::addColumn<QString>("loggingRules");
    QTest::newRow("Qt's own logging rules") << QString();
    // The reason is the program's last word, not a debug message that the rules can mute.
    QTest::newRow("debug messages off") << QStringLiteral("*.debug=false");
    QTest::newRow("every message off") << QStringLiteral("*=false");
}

void MainTest::noConfigAndNoDefaultKeyFile()
{
    QFETCH(QString, loggingRules);
    // An empty folder: neither a configuration nor a key file can be found, so the message has to
    // name the default key file.
    QTemporaryDir workDir;
    endsAtStart(workDir.path(), QStringList(), "Cannot open [Pelun.key]", 1, loggingRules);
}

void MainTest::answersTheServerWithoutShowingTheKey()
{
    const QByteArray key("k3y-n0t-f0r-the-l0g");
    LoopbackPeer peer;
    const IniFile config("[General]\nKovra IP=127.0.0.1\nKovra Port=" + peer.portText().toUtf8()
                         + "\nKey File=Pelun\n");
    // Three words over two lines. The challenge 4 sent below lies past the last of them and must
    // select the second: 4 modulo 3 is 1, counted from zero.
    config.writeBeside("Pelun.key", "first " + key + "\nthird\n");

    // Declared after the folder's owner, so on an early return the process is killed by its
    // destructor before the configuration goes.
    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns on every debug message, so that a key logged at any level would show in the output.
    environment.insert("QT_LOGGING_RULES", "*.debug=true");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    pelun.setProcessEnvironment(environment);
    pelun.setWorkingDirectory(config.folder());
    pelun.start(QStringLiteral(PELUN_BINARY), QStringList());

    QVERIFY(peer.waitForClient(10000));
    peer.send("4\n");
    QCOMPARE(peer.takeLine(), "Pelun " + key + "\n");
    // Confirmation and request go out together; the answer proves that the program got past the
    // login, so the output searched below covers that stage too.
    peer.send("ok\nx>Pelun.1 Reset\n");
    QCOMPARE(peer.takeLine(), QByteArray("Pelun.1>x Er: Undefined Command\n"));
    QCOMPARE(pelun.state(), QProcess::Running);

    pelun.terminate();
    // A slow end is not a failure here; only a process that survives the kill is.
    if (!pelun.waitForFinished(5000)) {
        pelun.kill();
        QVERIFY(pelun.waitForFinished(5000));
    }
    // Read after the process has ended, so that the output is complete, and from both channels.
    const QByteArray output = pelun.readAllStandardOutput() + pelun.readAllStandardError();
    QVERIFY2(!output.contains(key), output.constData());
}

void MainTest::resetWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("kept");
    // The control row: without the option the same file must survive a start.
    QTest::newRow("a start") << QStringList() << true;
    QTest::newRow("--reset-window") << QStringList { "--reset-window" } << false;
}

// The window's memory is a file of its own under the user's configuration folder, which
// --reset-window removes before the window is built.
void MainTest::resetWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, kept);
    LoopbackPeer peer;
    const IniFile config("[General]\nKovra IP=127.0.0.1\nKovra Port=" + peer.portText().toUtf8()
                         + "\nKey File=Pelun\n");
    config.writeBeside("Pelun.key", "k0\n");
    QTemporaryDir home;
    // Opening a file for writing does not create its folder.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("pelun")));
    const QString memory = home.path() + QStringLiteral("/pelun/window.ini");
    QFile file(memory);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Window]\nGeometry=@ByteArray()\n");
    file.close();

    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Points the program at the temporary folder, which also keeps the real user's window file out
    // of the test.
    environment.insert("XDG_CONFIG_HOME", home.path());
    pelun.setProcessEnvironment(environment);
    pelun.setWorkingDirectory(config.folder());
    pelun.start(QStringLiteral(PELUN_BINARY), arguments);
    // It connects once its window is built.
    QVERIFY(peer.waitForClient(10000));
    // Checked while the program still runs, so nothing it does on its way out can affect the
    // result.
    QCOMPARE(QFile::exists(memory), kept);
    pelun.terminate();
    if (!pelun.waitForFinished(5000)) {
        pelun.kill();
        QVERIFY(pelun.waitForFinished(5000));
    }
}

QTEST_GUILESS_MAIN(MainTest)
#include "tst_main.moc"
