#include <QProcess>
#include <QtTest>

// The program as a user starts it: only its command line is exercised here.
class MainTest : public QObject
{
    Q_OBJECT

private slots:
    void badCommandLine_data();
    void badCommandLine();
};

void MainTest::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("-c without a file") << QStringList{"-c"} << "Missing value after '-c'.";
    QTest::newRow("--config without a file")
            << QStringList{"--config"} << "Missing value after '--config'.";
    QTest::newRow("no help option") << QStringList{"--help"} << "Unknown option 'help'.";
}

void MainTest::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir workDir;
    QProcess pelun;
    pelun.setWorkingDirectory(workDir.path());
    pelun.start(QStringLiteral(PELUN_BINARY), arguments);
    QVERIFY(pelun.waitForFinished(10000));
    QCOMPARE(pelun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pelun.exitCode(), 1);
    QVERIFY2(QString::fromLocal8Bit(pelun.readAllStandardError()).contains(message),
             qPrintable(message));
}

QTEST_GUILESS_MAIN(MainTest)
#include "tst_main.moc"
