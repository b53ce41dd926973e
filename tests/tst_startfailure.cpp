#include "loopback/BoundedWait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A private X server on a display number it picks itself, for as long as the object lives.
class PrivateXServer
{
public:
    bool start()
    {
        server.start(QStringLiteral("Xvfb"),
                     { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!server.waitForStarted(5000))
            return false;
        QByteArray said;
        for (int i = 0; i < 100 && !said.contains('\n'); ++i) {
            server.waitForReadyRead(100);
            said += server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        display = QStringLiteral(":%1").arg(number);
        return ok;
    }
    ~PrivateXServer()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    QString display;

private:
    QProcess server;
};

// The mapped X windows whose name is `name`, as xdotool finds them.
QStringList windowsNamed(const QString &display, const QString &name)
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"),
                 { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), QStringLiteral("^%1$").arg(name) });
    if (!search.waitForFinished(5000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A start that fails, as a desktop start sees it: where nobody reads standard error, the
// reason shows in a message box, and the status is the same once the box is closed.
class StartFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reasonInABoxOnARealDisplay();
};

void StartFailureTest::initTestCase()
{
    for (const char *tool : { "Xvfb", "xdotool" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/setup x11)").arg(tool)));
    }
}

void StartFailureTest::reasonInABoxOnARealDisplay()
{
    PrivateXServer x;
    QVERIFY(x.start());
    QTemporaryDir workDir; // without the default key file
    QProcess pelun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    pelun.setProcessEnvironment(environment);
    pelun.setWorkingDirectory(workDir.path());
    pelun.start(QStringLiteral(PELUN_BINARY), QStringList());
    QVERIFY(pelun.waitForStarted(5000));

    QStringList boxes;
    QVERIFY(waitUntil(
        [&] {
            boxes = windowsNamed(x.display, QStringLiteral("Pelun"));
            return !boxes.isEmpty() || pelun.state() == QProcess::NotRunning;
        },
        15000));
    QVERIFY2(!boxes.isEmpty(), "no message box was shown");
    QCOMPARE(pelun.state(), QProcess::Running);

    // The box may be mapped before it takes keys: a Return it missed is pressed again.
    QProcessEnvironment pressEnvironment = QProcessEnvironment::systemEnvironment();
    pressEnvironment.insert(QStringLiteral("DISPLAY"), x.display);
    for (int attempt = 0; attempt < 10 && pelun.state() != QProcess::NotRunning; ++attempt) {
        for (const QString &box : windowsNamed(x.display, QStringLiteral("Pelun"))) {
            QProcess press;
            press.setProcessEnvironment(pressEnvironment);
            press.start(QStringLiteral("xdotool"),
                        { QStringLiteral("key"), QStringLiteral("--window"), box,
                          QStringLiteral("Return") });
            QVERIFY(press.waitForFinished(5000));
        }
        pelun.waitForFinished(1000);
    }
    QCOMPARE(pelun.state(), QProcess::NotRunning);
    QCOMPARE(pelun.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(pelun.readAllStandardError())
                .contains(QStringLiteral("Cannot open [Pelun.key]")));
}

QTEST_MAIN(StartFailureTest)
#include "tst_startfailure.moc"
