#include "MonitorRig.h"
#include "app/Body.h"
#include "panel/aIC.h"
#include "session/ConnectionWatch.h"
#include "session/Session.h"

#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

// The window's brown and the panels' own colours come as palettes. The picture must be the
// one that the form's style sheet and the panels' style sheets gave, pixel for pixel, with
// Qt's default style and with one that draws frame edges in shades of the background.
class BackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    void samePictureAsStyleSheets_data();
    void samePictureAsStyleSheets();
};

namespace {

const QString windowSheet = QStringLiteral("background-color: rgb(180, 140, 120);");

QImage pictureOf(MonitorRig &rig)
{
    // The status line names each rig's own port and the time its state began: both pictures
    // get one text, and keep it.
    Body &window = rig.window();
    QObject::disconnect(rig.session().connection(), nullptr, &window, nullptr);
    window.findChild<QLabel *>(QStringLiteral("connectionStatus"))
        ->setText(QStringLiteral("connecting \u00b7 127.0.0.1 \u00b7 node Pelun"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QImage();
    // The menu bar is the style's, with or without sheets.
    return window.centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Undoes every palette and fill, then styles the window as its form did: one sheet on the
// window, and one on each panel that has a colour of its own.
void styleWithSheets(Body &window, const QStringList &panelSheets)
{
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *widget : widgets) {
        widget->setPalette(QPalette());
        widget->setAutoFillBackground(false);
    }
    window.setStyleSheet(windowSheet);
    const QList<aIC *> panels = window.findChildren<aIC *>();
    for (int i = 0; i < panels.size(); ++i)
        panels.at(i)->setStyleSheet(panelSheets.value(i));
}

} // namespace

void BackgroundTest::samePictureAsStyleSheets_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("settings");
    // The sheets the panels used to get, in module order; empty for none.
    QTest::addColumn<QStringList>("panelSheets");
    const auto grid = [](const QByteArray &sections) {
        return "ModuleNames=A, B, C, D\n[A]\nPosition in Window=0, 0\n[B]\nPosition in Window=1, "
               "0\n"
               "[C]\nPosition in Window=0, 1\n[D]\nPosition in Window=1, 1\n"
            + sections;
    };
    for (const char *style : { "Fusion", "Windows" }) {
        const auto row = [style](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", name, style) << QString::fromLatin1(style);
        };
        row("no panels") << QByteArray() << QStringList();
        row("window colour only") << grid(QByteArray()) << QStringList();
        row("own colours")
            << grid("[A]\nColor=10, 20, 30\n[B]\nColor=10, 20\n[D]\nColor=255, 255, 255\n")
            << QStringList { QStringLiteral("background-color: rgb(10, 20, 30);"), QString(),
                             QString(), QStringLiteral("background-color: rgb(255, 255, 255);") };
        row("dark and light colours")
            << grid("[A]\nColor=0, 0, 0\n[C]\nColor=250, 250, 90\n")
            << QStringList { QStringLiteral("background-color: rgb(0, 0, 0);"), QString(),
                             QStringLiteral("background-color: rgb(250, 250, 90);") };
        row("a colour out of range keeps its sheet")
            << grid("[B]\nColor=300, 20, -4\n")
            << QStringList { QString(), QStringLiteral("background-color: rgb(300, 20, -4);") };
    }
}

void BackgroundTest::samePictureAsStyleSheets()
{
    QFETCH(QString, style);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, panelSheets);
    QApplication::setStyle(QStyleFactory::create(style));
    QCOMPARE(QApplication::style()->objectName(), style.toLower());
    MonitorRig byPalette(settings);
    MonitorRig bySheets(settings);
    styleWithSheets(bySheets.window(), panelSheets);

    const QImage expected = pictureOf(bySheets);
    const QImage actual = pictureOf(byPalette);
    QVERIFY(!expected.isNull());
    QCOMPARE(actual, expected);
}

QTEST_MAIN(BackgroundTest)
#include "tst_background.moc"
