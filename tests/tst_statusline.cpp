#include "MonitorRig.h"
#include "app/Body.h"
#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "panel/aIC.h"
#include "session/AlarmBoard.h"
#include "session/ConnectionWatch.h"
#include "session/Session.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// `count` modules in a grid of `columns`, each with a full scale of 10, and one blinking level
// above 5: a value of 9 raises an alarm.
QByteArray flood(int count, int columns)
{
    QByteArray names;
    QByteArray sections;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "M" + QByteArray::number(i);
        names += (i ? ", " : "") + name;
        sections += "[" + name + "]\nid=" + QByteArray::number(i) + "\ndriver=D\nch=C"
            + QByteArray::number(i) + (i == 0 ? "\nparent=1" : "") + "\nfull_scale=10\n"
            + "Position in Window=" + QByteArray::number(i % columns) + ", "
            + QByteArray::number(i / columns) + "\n";
    }
    return "ModuleNames=" + names + "\n" + sections
        + "[Levels]\nLevelNames=Normal, Alarm\n[Normal]\nLevel=1\nRange=0, 5\n"
          "[Alarm]\nLevel=2\nRange=5, 100\nBrink=1\nCycle=500\n";
}

// The label's text is drawn whole in the window: it fits the label, which lies in the window.
bool shownWhole(const QLabel *label, const QString &text, const QWidget &window)
{
    const QMargins margins = label->contentsMargins();
    const int room = label->width() - 2 * label->margin() - margins.left() - margins.right();
    const QRect place(label->mapTo(&window, QPoint(0, 0)), label->size());
    return label->isVisible() && label->text().startsWith(text)
        && label->fontMetrics().horizontalAdvance(text) <= room && window.rect().contains(place);
}

// In the window's picture, the label's text is drawn to its last character: the last digits
// of the state leave ink where they end, inside the window.
bool inkedToItsEnd(const QLabel *label, const QString &text, QWidget &window)
{
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect contents = label->contentsRect();
    const int end
        = contents.left() + label->margin() + label->fontMetrics().horizontalAdvance(text);
    // Ink beyond the label would be another label's.
    if (end > contents.right() + 1)
        return false;
    const QPoint from = label->mapTo(
        &window, QPoint(end - label->fontMetrics().averageCharWidth(), contents.top()));
    const QPoint to = label->mapTo(&window, QPoint(end, contents.bottom()));
    for (int y = from.y(); y <= to.y(); ++y) {
        for (int x = from.x(); x <= to.x(); ++x) {
            if (picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 100)
                return true;
        }
    }
    return false;
}

// The counts by edge of the cue's text add up to `hidden`, and one of `arrows` is among them.
bool countedByEdge(const QString &cue, int hidden, const QString &arrows)
{
    int sum = 0;
    bool named = false;
    QRegularExpressionMatchIterator edges
        = QRegularExpression(QStringLiteral("([\u2190-\u2193])(\\d+)")).globalMatch(cue);
    while (edges.hasNext()) {
        const QRegularExpressionMatch edge = edges.next();
        sum += edge.captured(2).toInt();
        named = named || arrows.contains(edge.captured(1));
    }
    return cue.endsWith(QStringLiteral(" out of view")) && sum == hidden && named;
}

// Panels in alarm, acknowledged or not, that do not show at all in the scrolled view.
int outOfView(const QScrollArea &area, const QVector<aIC *> &panels)
{
    int hidden = 0;
    for (const aIC *panel : panels) {
        const QRect place(panel->mapTo(area.viewport(), QPoint(0, 0)), panel->size());
        const ChannelState::Alarm &alarm = panel->channel()->alarm();
        if (alarm.state() != AlarmState::Normal && !area.viewport()->rect().intersects(place))
            ++hidden;
    }
    return hidden;
}

} // namespace

// The status line in an alarm flood: the connection first and whole, the alarms as many as fit
// and the rest counted, and the panels in alarm that are scrolled away counted by their edge.
class StatusLineTest : public QObject
{
    Q_OBJECT

private slots:
    void floodLeavesTheConnectionWhole_data();
    void floodLeavesTheConnectionWhole();
};

void StatusLineTest::floodLeavesTheConnectionWhole_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("narrowedTo"); // how small the operator makes the window
    QTest::newRow("13 alarms") << 13 << 1 << QSize();
    QTest::newRow("67 alarms") << 67 << 3 << QSize();
    QTest::newRow("67 alarms, the window made small") << 67 << 8 << QSize(200, 120);
}

void StatusLineTest::floodLeavesTheConnectionWhole()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QSize, narrowedTo);
    MonitorRig rig(flood(count, columns));
    Body &window = rig.window();
    bool connected = false;
    rig.connect(&connected);
    QVERIFY(connected);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QVector<aIC *> &panels = rig.window().panels();
    const QVector<Channel *> &channels = rig.session().channels();
    for (int i = 0; i < channels.size(); ++i)
        channels.at(i)->state()->pushValue(QStringLiteral("9"), 9.0,
                                           QDateTime::currentMSecsSinceEpoch() + i);
    if (narrowedTo.isValid())
        window.resize(narrowedTo);
    // More than 10 alarms within 10 minutes are a flood, which the title tells too.
    QCOMPARE(window.windowTitle(),
             QStringLiteral("Pelun \u2014 connected \u00b7 %1 unacknowledged \u00b7 alarm flood: "
                            "%1 in 10 min")
                 .arg(count));

    auto *connection = window.findChild<QLabel *>(QStringLiteral("connectionStatus"));
    auto *alarms = window.findChild<QLabel *>(QStringLiteral("alarmList"));
    QVERIFY(connection && alarms);
    const QString state = rig.session().connection()->stateText();
    QVERIFY(state.startsWith(QStringLiteral("connected, logged in \u00b7 since ")));
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
    // Laid out on the event loop: the connection whole, before the alarms, which fit.
    const auto laidOut = [&] {
        return shownWhole(connection, state, window)
            && connection->mapTo(&window, QPoint(connection->width(), 0)).x()
            <= alarms->mapTo(&window, QPoint(0, 0)).x()
            && shownWhole(alarms, alarms->text(), window);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(laidOut(),
                              qPrintable(QStringLiteral("%1 px for '%2', %3 px for '%4'")
                                             .arg(connection->width())
                                             .arg(connection->text())
                                             .arg(alarms->width())
                                             .arg(alarms->text())),
                              2000);
    QVERIFY(inkedToItsEnd(connection, state, window));

    // The most recent alarms first, as many as fit, and the count of the others.
    const QRegularExpressionMatch more
        = QRegularExpression(QStringLiteral("\\+(\\d+) more$")).match(alarms->text());
    QVERIFY2(more.hasMatch(), qPrintable(alarms->text()));
    const int listed = alarms->text().count(QStringLiteral(", "));
    QCOMPARE(listed + more.captured(1).toInt(), count);
    if (listed > 0)
        QVERIFY(alarms->text().startsWith(QStringLiteral("M%1 Alarm ").arg(count - 1)));
    QCOMPARE(alarms->toolTip().count(QLatin1Char('\n')), count - 1);

    // The panels in alarm that the grid scrolls away are counted, with their edge, and a click
    // brings the most recent of them into view.
    auto *area = window.findChild<QScrollArea *>(QStringLiteral("panelArea"));
    auto *cue = window.findChild<QToolButton *>(QStringLiteral("offViewAlarms"));
    QVERIFY(area && cue);
    const int hidden = outOfView(*area, panels);
    QVERIFY(hidden > 0);
    QVERIFY(cue->isVisible());
    // At the start of the grid, what is out of view lies below or to the right.
    const QString belowOrRight = QStringLiteral("\u2193\u2192");
    QVERIFY2(countedByEdge(cue->text(), hidden, belowOrRight), qPrintable(cue->text()));
    QVERIFY(window.rect().contains(QRect(cue->mapTo(&window, QPoint(0, 0)), cue->size())));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    const QString aboveOrLeft = QStringLiteral("\u2191\u2190");
    QVERIFY2(countedByEdge(cue->text(), outOfView(*area, panels), aboveOrLeft),
             qPrintable(cue->text()));
    const aIC *latest = nullptr;
    for (const aIC *panel : panels) {
        const QRect place(panel->mapTo(area->viewport(), QPoint(0, 0)), panel->size());
        if (!area->viewport()->rect().intersects(place))
            latest = panel; // the later a panel, the later its alarm
    }
    QVERIFY(latest);
    QTest::mouseClick(cue, Qt::LeftButton);
    QVERIFY(area->viewport()->rect().intersects(
        QRect(latest->mapTo(area->viewport(), QPoint(0, 0)), latest->size())));

    // Acknowledged, the list goes, and the cue stays while the values stand in the alarm
    // level; once they leave it, the cue goes too. The connection stays.
    rig.session().alarms()->acknowledgeAll();
    QVERIFY(!alarms->isVisible());
    QVERIFY2(countedByEdge(cue->text(), outOfView(*area, panels), aboveOrLeft),
             qPrintable(cue->text()));
    for (Channel *channel : channels)
        channel->state()->pushValue(QStringLiteral("1"), 1.0, QDateTime::currentMSecsSinceEpoch());
    QVERIFY(!cue->isVisible());
    QVERIFY(shownWhole(connection, state, window));
}

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
