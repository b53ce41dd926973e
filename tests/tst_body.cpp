/*
 * Starts the whole monitor on a small configuration written afresh for each test, then checks the
 * window it builds, how quitting ends the event loop and how its client answers a server. The
 * listener must be up before the configuration is written, because the file carries its port. Each
 * test builds its own Monitor from that file, and client and listener share one thread, so network
 * steps advance only while the event loop runs.
 */
#include "IniFile.h"
#include "Monitor.h"

#include <QAction>
#include <QGridLayout>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The window with a configuration that has no modules: the server it names is a local
// listener of this test, so nothing leaves the machine.
class BodyTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, so each gets a new listener and new files.
    void init();
    void emptyWindow();
    void formLayout();
    void quitClosesAndEndsTheLoopWithZero();
    void clientAnswersTheConfiguredServer();

private:
    std::unique_ptr<QTcpServer> server;
    std::unique_ptr<IniFile> config;
};

void BodyTest::init()
{
    server = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port, so parallel runs do not collide; serverPort() gives
    // the real one only after this call.
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    config = std::make_unique<IniFile>(QByteArray());
    // The setting names the key file without its ending: the file written is Pelun.key, the value
    // ends in /Pelun.
    const QString keyBase = config->folder() + QStringLiteral("/Pelun");
    config->writeBeside(QStringLiteral("Pelun.key"), "key0 key1\n");
    const QByteArray ini = "[General]\nKovra IP=127.0.0.1\nKovra Port="
        + QByteArray::number(server->serverPort()) + "\nKey File=" + keyBase.toUtf8() + "\n";
    config->writeBeside(QStringLiteral("Pelun.ini"), ini);
}

void BodyTest::emptyWindow()
{
    Monitor monitor(config->path());
    // A failed start shows up as a null window; the check leaves the test with the reason before
    // the pointer is followed.
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    Body &window = *monitor.window;
    QCOMPARE(window.objectName(), QStringLiteral("Body"));
    QCOMPARE(window.size(), QSize(496, 184));
    // The title tells the connection's state from the start: the first attempt is under way.
    QCOMPARE(window.windowTitle(), QStringLiteral("Pelun \u2014 connecting"));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(180, 140, 120));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    QCOMPARE(picture.size(), QSize(496, 184));
    // The middle of the 496 by 184 window: 248 is half the width, 92 half the height.
    QCOMPARE(picture.pixelColor(248, 92), QColor(180, 140, 120));
    QCOMPARE(picture.pixelColor(2, 2), QColor(180, 140, 120));
}

void BodyTest::formLayout()
{
    Monitor monitor(config->path());
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    Body &window = *monitor.window;
    auto *central = window.findChild<QWidget *>(QStringLiteral("centralwidget"));
    QVERIFY(central);
    QCOMPARE(window.centralWidget(), central);

    auto *outer = central->findChild<QGridLayout *>(QStringLiteral("gridLayout_2"));
    QVERIFY(outer);
    QCOMPARE(central->layout(), outer);
    QCOMPARE(outer->spacing(), 1);
    QCOMPARE(outer->contentsMargins(), QMargins(3, 3, 3, 3));

    // The panels' grid scrolls when the window cannot show them all readable.
    auto *area = qobject_cast<QScrollArea *>(outer->itemAtPosition(0, 0)->widget());
    QVERIFY(area);
    QVERIFY(area->widgetResizable());
    auto *base = central->findChild<QGridLayout *>(QStringLiteral("Base"));
    QVERIFY(base);
    QCOMPARE(base->spacing(), 3);
    QCOMPARE(area->widget()->layout(), base);
    // No modules are configured, so no panel was added to the grid.
    QCOMPARE(base->count(), 0);

    auto *quit = window.findChild<QAction *>(QStringLiteral("actionQuit"));
    QVERIFY(quit);
    QCOMPARE(quit->parent(), &window);
    QCOMPARE(quit->text(), QStringLiteral("Quit"));
    // Ctrl+Q works only for an action that belongs to a widget of the window; it is in the
    // window's menu as well.
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(quit->associatedWidgets().contains(&window));
    QCOMPARE(quit->associatedWidgets().size(), 2);
}

void BodyTest::quitClosesAndEndsTheLoopWithZero()
{
    Monitor monitor(config->path());
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    Body &window = *monitor.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *quit = window.findChild<QAction *>(QStringLiteral("actionQuit"));
    // The zero timer fires only once exec() is running, so the quit ends a live loop.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If quitting fails to end the loop, this does so after 5 s with 99, and the comparison with 0
    // fails instead of the test hanging.
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

void BodyTest::clientAnswersTheConfiguredServer()
{
    Monitor monitor(config->path());
    QVERIFY2(monitor.window, qPrintable(monitor.problem));
    // The waiting macro runs the event loop, which lets the client connect.
    QTRY_VERIFY(server->hasPendingConnections());
    // The server is the socket's parent, but deleting the socket first detaches it, so it is not
    // freed twice.
    const std::unique_ptr<QTcpSocket> connection(server->nextPendingConnection());
    // The number picks a key counted from 0: with "key0 key1" in the file, 1 gives key1.
    connection->write("1\n");
    // Waits for a whole line, so that readLine() cannot return part of the answer.
    QTRY_VERIFY(connection->canReadLine());
    QCOMPARE(connection->readLine(), QByteArray("Pelun key1\n"));
}

QTEST_MAIN(BodyTest)
#include "tst_body.moc"
