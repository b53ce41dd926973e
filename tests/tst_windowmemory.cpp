#include "IniFile.h"
#include "Monitor.h"
#include "app/Body.h"
#include "app/WindowMemory.h"

#include <QDockWidget>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// The window opens where and as the operator left it, from a file of its own under the user's
// configuration folder; the configuration file is never written; forgotten, the window opens
// at its fitted size again.
class WindowMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptBetweenRuns();

private:
    std::unique_ptr<IniFile> config;
};

void WindowMemoryTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    config = std::make_unique<IniFile>(QByteArray());
    config->writeBeside(QStringLiteral("Pelun.key"), "key0 key1\n");
    // No server listens on the port of a configuration that a closed listener picked; the
    // window does not wait for one.
    const QByteArray ini = "[General]\nKovra IP=127.0.0.1\nKovra Port=9\nKey File="
        + (config->folder() + QStringLiteral("/Pelun")).toUtf8()
        + "\nModuleNames=A, B\n[A]\nPosition in Window=0, 0\n[B]\nPosition in Window=1, 0\n";
    config->writeBeside(QStringLiteral("Pelun.ini"), ini);
}

void WindowMemoryTest::keptBetweenRuns()
{
    QFile file(config->path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();

    // A first run, on a memory that Monitor clears: the fitted size; then the operator makes
    // the window larger, opens the journal and closes the window.
    QSize fitted;
    const QSize left(720, 460);
    {
        Monitor first(config->path());
        QVERIFY2(first.window, qPrintable(first.problem));
        fitted = first.window->size();
        QVERIFY(fitted != left);
        first.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.window.get()));
        first.window->resize(left);
        first.window->findChild<QDockWidget *>(QStringLiteral("alarmJournalDock"))->show();
        first.window->close();
    }
    const QString memory = WindowMemory::fileName();
    QVERIFY2(
        memory.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
        qPrintable(memory));
    QVERIFY(QFile::exists(memory));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    file.close();

    // The next run opens as the window was left.
    {
        Session session(config->path());
        QString problem;
        QVERIFY2(session.setUp(&problem), qPrintable(problem));
        Body again(session);
        QCOMPARE(again.size(), left);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.findChild<QDockWidget *>(QStringLiteral("alarmJournalDock"))->isVisible());
        const QRect screen = again.screen()->availableGeometry();
        QVERIFY(screen.intersects(again.frameGeometry()));
    }

    // Forgotten (--reset-window), it opens at its fitted size, the journal hidden.
    WindowMemory::forget();
    QVERIFY(!QFile::exists(memory));
    Session session(config->path());
    QString problem;
    QVERIFY2(session.setUp(&problem), qPrintable(problem));
    Body fresh(session);
    QCOMPARE(fresh.size(), fitted);
    QVERIFY(fresh.findChild<QDockWidget *>(QStringLiteral("alarmJournalDock"))->isHidden());
}

QTEST_MAIN(WindowMemoryTest)
#include "tst_windowmemory.moc"
