#include "app/Body.h"

#include "alarm/AlarmJournalDock.h"
#include "alarm/AlarmSound.h"
#include "alarm/AlarmSummaryDock.h"
#include "app/AlarmListLabel.h"
#include "app/OffViewAlarms.h"
#include "app/ShiftReportDialog.h"
#include "app/WindowActions.h"
#include "app/WindowFit.h"
#include "app/WindowMemory.h"
#include "channel/Channel.h"
#include "config/AlertLevel.h"
#include "display/FrameClock.h"
#include "panel/Background.h"
#include "panel/PanelNavigation.h"
#include "panel/aIC.h"
#include "session/AlarmBoard.h"
#include "session/AlarmSummary.h"
#include "session/ConnectionWatch.h"
#include "session/Session.h"
#include "session/StateWords.h"
#include "session/ValueWatch.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QToolButton>

namespace {

// Every panel without a colour of its own shows it as well.
const QColor windowBackground(180, 140, 120);

// The widest alarm the status line may name, "Module Level 00:00:00": the window opens wide
// enough for it beside the connection. Empty without a level that blinks.
QString widestAlarm(const QVector<Channel *> &channels, const AlertLevelTable &levels)
{
    QString module;
    for (const Channel *channel : channels) {
        if (channel->moduleName().size() > module.size())
            module = channel->moduleName();
    }
    QString level;
    for (const AlertLevel &candidate : levels.levels) {
        if (candidate.Brink && candidate.Name.size() >= level.size())
            level = candidate.Name;
    }
    return level.isEmpty() ? QString()
                           : module + QLatin1Char(' ') + level + QStringLiteral(" 00:00:00");
}

} // namespace

Body::Body(Session &session)
    : QMainWindow(nullptr)
    , session(session)
    , clock(new FrameClock(this))
    , journalDock(new AlarmJournalDock(session.journal(), this))
    // Its rows change at most once a frame of the window, whatever the alarms do meanwhile.
    , summaryDock(new AlarmSummaryDock(new AlarmSummary(session.channels(), session.alarms(),
                                                        session.timeSource(),
                                                        FrameClock::frameIntervalMs, this),
                                       session.alarms(), this))
    , sound(new AlarmSound(session.alertLevels(), session.timeSource(), this))
{
    setupUi(this);
    // After the connection, which comes first: it takes the room the alarms leave it, down
    // to its state, which is never cut.
    alarmList = new AlarmListLabel(centralwidget);
    alarmList->setObjectName(QStringLiteral("alarmList"));
    statusRow->insertWidget(1, alarmList, 1);
    // Shown on request (F9), so that the window opens at the panels' size.
    addDockWidget(Qt::BottomDockWidgetArea, journalDock);
    journalDock->hide();
    addDockWidget(Qt::BottomDockWidgetArea, summaryDock);
    summaryDock->hide();
    // On the panel that has the focus, or on the rows selected in the active alarms.
    auto *withComment = new QAction(tr("Acknowledge with comment…"), this);
    withComment->setObjectName(QStringLiteral("actionAcknowledgeWithComment"));
    withComment->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space));
    connect(withComment, &QAction::triggered, this, &Body::acknowledgeWithComment);
    auto *reconnect = new QAction(tr("Reconnect now"), this);
    reconnect->setObjectName(QStringLiteral("actionReconnect"));
    reconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(reconnect, &QAction::triggered, &session, &Session::reconnectNow);
    installWindowActions(this, actionQuit, session.alarms(), { reconnect },
                         { withComment, sound->silenceAction(), summaryDock->toggleViewAction(),
                           journalDock->toggleViewAction(), journalDock->exportAction(),
                           ShiftReportDialog::action(session.settings(), this) });
    // Offered while there is a lost connection to bring back or a supervision to hurry.
    const auto offerReconnect
        = [this, reconnect] { reconnect->setEnabled(this->session.canReconnectNow()); };
    connect(session.connection(), &ConnectionWatch::changed, reconnect, offerReconnect);
    offerReconnect();
    soundAlarms();
    // The window's brown as a palette, not as the form's style sheet: a sheet on the window is
    // matched against every widget of every panel, which made start-up with many panels slow.
    setPalette(backgroundPalette(palette(), windowBackground));
    placePanels();
    statusRow->insertWidget(
        2, new OffViewAlarms(panelArea, panelList, session.alarms(), centralwidget));
    showConfigProblems();
    // The status line takes its text here, so that the fit leaves room for it and for an
    // alarm beside it.
    showState();
    QStringList statusTexts = session.connection()->connectedStatusTexts();
    const QString alarm = widestAlarm(session.channels(), session.alertLevels());
    if (!alarm.isEmpty()) {
        for (QString &text : statusTexts)
            text += QStringLiteral(" \u00b7 ") + alarm;
    }
    fitWindowToPanels(*this, *panelArea, *connectionStatus, statusTexts);
    WindowMemory::restore(*this);
    // An alarm that stands at the start (one left unacknowledged by the last run) is in view.
    if (!session.alarms()->active().isEmpty())
        summaryDock->show();
}

Body::~Body() = default;

// The grid scrolls once the window cannot show every panel readable: the displays never get
// smaller than their digits need to be read, so no channel is ever out of reach. The grid and
// the scrolled area show the window's own background. The keyboard moves between the panels
// in the order of their cells.
void Body::placePanels()
{
    panelArea->viewport()->setAutoFillBackground(false);
    panelGrid->setAutoFillBackground(false);
    const QSize readable = readableDisplaySize();
    const QVector<ChannelDriver *> &drivers = session.drivers();
    const QVector<ModuleConfig> &modules = session.modules();
    QVector<PanelNavigation::Placed> placed;
    for (int index = 0; index < drivers.size(); ++index) {
        auto *panel = new aIC(drivers.at(index));
        panelList.append(panel);
        const ModuleConfig &module = modules.at(index);
        Base->addWidget(panel, module.cell.row, module.cell.column);
        if (module.background.isValid())
            panel->setBackground(module.background);
        else if (!module.styleSheet.isEmpty())
            panel->setStyleSheet(module.styleSheet);
        panel->setFrameClock(clock);
        panel->setDisplayMinimumSize(readable);
        panel->setAlarmActions(
            [alarms = session.alarms()](const QString &comment) { return alarms->action(comment); },
            session.alarms()->config().maxShelveHours);
        placed.append({ panel, module.cell });
    }
    new PanelNavigation(placed, this);
}

// "3 configuration problems" before the status line, listed in its tooltip and, on a click, in a
// message. Each panel marks the findings of its own module's section.
void Body::showConfigProblems()
{
    const ConfigProblems &problems = session.configProblems();
    const QStringList lines = problems.lines();
    configProblems->setVisible(!lines.isEmpty());
    const int count = lines.size();
    configProblems->setText(count == 1 ? tr("1 configuration problem")
                                       : tr("%1 configuration problems").arg(count));
    configProblems->setToolTip(lines.join(QLatin1Char('\n')));
    connect(configProblems, &QToolButton::clicked, this, [this, lines] {
        QMessageBox box(QMessageBox::Warning, tr("Configuration problems"),
                        tr("The check of the configuration found this (pelun --check says the "
                           "same):"),
                        QMessageBox::Ok, this);
        box.setDetailedText(lines.join(QLatin1Char('\n')));
        box.setInformativeText(lines.mid(0, 10).join(QLatin1Char('\n')));
        box.exec();
    });
}

// Where and how the operator left the window, for the next start.
void Body::closeEvent(QCloseEvent *event)
{
    WindowMemory::remember(*this);
    QMainWindow::closeEvent(event);
}

// The most urgent unacknowledged alarms sound, and every new alarm ends a silence; a silence
// is a journal row.
void Body::soundAlarms()
{
    AlarmBoard *alarms = session.alarms();
    connect(alarms, &AlarmBoard::raised, sound, &AlarmSound::alarmRaised);
    connect(alarms, &AlarmBoard::changed, this,
            [this, alarms] { sound->setActiveLevels(alarms->soundingLevels()); });
    connect(sound->silenceAction(), &QAction::triggered, alarms,
            [alarms] { alarms->note(AlarmEvent::Kind::Silenced); });
}

void Body::acknowledgeWithComment()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && summaryDock->isAncestorOf(focus)) {
        summaryDock->acknowledgeSelectedWithComment();
        return;
    }
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (auto *panel = qobject_cast<aIC *>(widget)) {
            AlarmActions::acknowledgeWithComment({ panel->alarmState() }, panel->alarmSigner(),
                                                 panel);
            return;
        }
    }
    summaryDock->acknowledgeSelectedWithComment();
}

// The title ends in the connection's state and the count of unacknowledged alarms; the status
// line tells the connection's state first, then a server that has fallen silent and the rest of
// the connection, then the unacknowledged alarms, as many as fit.
void Body::showState()
{
    const ConnectionWatch *watch = session.connection();
    const AlarmBoard *alarms = session.alarms();
    const ValueWatch *values = session.valueWatch();
    const auto tell = [this, watch, alarms, values] {
        setWindowTitle(StateWords::title(*watch, *alarms));
        const QString state = watch->stateText();
        connectionStatus->setText(StateWords::status(*watch, *values, *alarms));
        const QMargins margins = connectionStatus->contentsMargins();
        connectionStatus->setMinimumWidth(connectionStatus->fontMetrics().horizontalAdvance(state)
                                          + 2 * connectionStatus->margin() + margins.left()
                                          + margins.right());
        // Module and level names come from comma lists, so none holds the separator.
        alarmList->setItems(alarms->summary().split(QStringLiteral(", "), Qt::SkipEmptyParts));
    };
    connect(watch, &ConnectionWatch::changed, this, tell);
    connect(watch, &ConnectionWatch::blindTimeChanged, this, tell);
    connect(alarms, &AlarmBoard::changed, this, tell);
    connect(values, &ValueWatch::silenceChanged, this, tell);
    tell();
}
