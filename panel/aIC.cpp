#include "panel/aIC.h"

#include "channel/Channel.h"
#include "channel/ChannelState.h"
#include "clock/Clock.h"
#include "config/AlertLevel.h"
#include "config/ModuleConfig.h"
#include "device/ChannelDriver.h"
#include "display/PrioritySymbol.h"
#include "panel/Background.h"
#include "panel/PanelStatus.h"
#include "panel/PanelTools.h"

#include <QDateTime>
#include <QLabel>

#include <algorithm>

namespace {

// "Unacknowledged, Alarm 14:02:11, chattering"; empty while Normal.
QString alarmWords(const ChannelAlarm &alarm)
{
    QStringList words;
    if (alarm.state() != AlarmState::Normal)
        words << ChannelAlarm::stateName(alarm.state());
    if (!alarm.label().isEmpty())
        words << alarm.label();
    if (alarm.chattering())
        words << aIC::tr("chattering");
    return words.join(QStringLiteral(", "));
}

} // namespace

aIC::aIC(Clock *clock)
    : QWidget(nullptr)
    , model(new Channel(clock))
    , cycle(new ChannelDriver(model))
{
    build();
    // Taken in after the form, so that they go after the display that shows the channel.
    model->setParent(this);
    cycle->setParent(this);
}

aIC::aIC(ChannelDriver *channelDriver)
    : QWidget(nullptr)
    , model(channelDriver->channel())
    , cycle(channelDriver)
{
    build();
    // The channel may have run before its view was made.
    ModuleName->setText(model->moduleName());
    fitLevelHeader(model->state()->levelTable());
    if (const AlertLevel *level = model->state()->level())
        LevelName->setText(level->Name);
    showFindings();
}

void aIC::build()
{
    setupUi(this);
    disp->setChannel(model->state());
    // Named anew only when the level changes, which most values do not.
    connect(model->state(), &ChannelState::changed, this,
            [this, shown = static_cast<const AlertLevel *>(nullptr)]() mutable {
                if (model->state()->level() == shown)
                    return;
                shown = model->state()->level();
                LevelName->setText(shown ? shown->Name : QString());
            });
    connect(model, &Channel::configFindingsChanged, this, &aIC::showFindings);
    priorityMark = new QLabel(frame);
    priorityMark->setObjectName(QStringLiteral("priorityMark"));
    priorityMark->hide();
    suppressedMark = new QLabel(frame);
    suppressedMark->setObjectName(QStringLiteral("suppressedMark"));
    suppressedMark->hide();
    gridLayout->addWidget(priorityMark, 0, 3);
    gridLayout->addWidget(suppressedMark, 0, 4);
    connect(model->state(), &ChannelState::changed, this, &aIC::showAlarmMarks);
    new PanelTools(this, LevelName, disp);
}

void aIC::setKovra(Kovra *client)
{
    cycle->setKovra(client);
}

void aIC::configure(const ModuleConfig &module)
{
    cycle->configure(module);
    ModuleName->setText(module.name);
}

void aIC::setLevelTable(const AlertLevelTable *table)
{
    cycle->setLevelTable(table);
    fitLevelHeader(table);
}

void aIC::fitLevelHeader(const AlertLevelTable *table)
{
    // As wide as the widest name, once: a label of a fixed size that changes its text leaves
    // the layouts alone, where a label that follows its text would lay out the whole window
    // again at each change of level.
    int widest = 0;
    bool alarms = false;
    if (table) {
        for (const AlertLevel &level : table->levels) {
            widest = std::max(widest, LevelName->fontMetrics().horizontalAdvance(level.Name));
            alarms = alarms || level.isAlarm();
        }
    }
    const int side = LevelName->fontMetrics().height();
    LevelName->setFixedSize(widest, side);
    // The priority's mark, too, keeps its place while the values are out of every alarm
    // level, for the same reason: every priority's symbol is a square of the name's height.
    const QSize mark = alarms ? QSize(side, side) : QSize();
    priorityMark->setFixedSize(mark);
    QSizePolicy policy = priorityMark->sizePolicy();
    policy.setRetainSizeWhenHidden(alarms);
    priorityMark->setSizePolicy(policy);
}

void aIC::setBackground(const QColor &colour)
{
    setPalette(backgroundPalette(palette(), colour));
    // The panel itself is not filled, as a style sheet would not fill it: its margin shows
    // the window's background around the frame.
    frame->setAutoFillBackground(true);
}

void aIC::setSkipsResetReading(bool skips)
{
    cycle->setSkipsResetReading(skips);
}

void aIC::keepHistory(int hours)
{
    model->state()->keepHistory(hours);
}

void aIC::setConfigFindings(const QStringList &findings)
{
    model->setConfigFindings(findings);
}

void aIC::showFindings()
{
    const QStringList &findings = model->configFindings();
    ConfigMark->setToolTip(findings.join(QLatin1Char('\n')));
    ConfigMark->setVisible(!findings.isEmpty());
}

void aIC::acknowledge()
{
    AlarmActions::acknowledge(model->state(), signer);
}

ChannelState *aIC::alarmState() const
{
    return model->state();
}

void aIC::setAlarmActions(const AlarmActions::Signer &sign, int maxShelve)
{
    signer = sign;
    shelveHours = maxShelve;
}

// Beside the level's name: its priority as a shape with the number, and a shelving or a time
// out of service in words, so that neither is told by colour alone.
void aIC::showAlarmMarks()
{
    const AlertLevel *level = model->state()->level();
    const int priority = level && level->isAlarm() ? level->alarmPriority() : 0;
    if (priority != priorityMark->property("priority").toInt()) {
        priorityMark->setProperty("priority", priority);
        const int side = LevelName->fontMetrics().height();
        priorityMark->setPixmap(priority ? PrioritySymbol::pixmap(priority, side) : QPixmap());
        priorityMark->setToolTip(priority ? PrioritySymbol::words(priority) : QString());
        priorityMark->setVisible(priority != 0);
    }
    const ChannelAlarm &alarm = model->state()->alarm();
    QString mark;
    if (alarm.state() == AlarmState::Shelved)
        mark = tr("Shelved until %1")
                   .arg(QDateTime::fromMSecsSinceEpoch(alarm.shelvedUntilMs())
                            .toString(QStringLiteral("HH:mm")));
    else if (alarm.state() == AlarmState::OutOfService)
        mark = tr("Out of service");
    if (mark == suppressedMark->text())
        return;
    suppressedMark->setText(mark);
    suppressedMark->setToolTip(alarm.suppressionReason());
    suppressedMark->setVisible(!mark.isEmpty());
}

void aIC::setFrameClock(FrameClock *clock)
{
    disp->setFrameClock(clock);
}

void aIC::setDisplayMinimumSize(const QSize &size)
{
    disp->setMinimumSize(size);
}

void aIC::setConnectionState(const QString &words)
{
    model->setConnectionState(words);
}

void aIC::review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs)
{
    cycle->review(now, loggedIn, staleAfterMs, valueTimeoutMs);
}

const QString &aIC::moduleName() const
{
    return model->moduleName();
}

const QString &aIC::channelAddress() const
{
    return model->chAddress();
}

const QString &aIC::unit() const
{
    return model->identity().unit;
}

const ChannelState *aIC::channel() const
{
    return model->state();
}

PanelStatus aIC::status() const
{
    const ChannelIdentity &identity = model->identity();
    PanelStatus status;
    status.moduleName = ModuleName->text();
    status.chAddress = identity.chAddress;
    status.driver = identity.driver;
    status.type = identity.type;
    status.isParent = identity.isParent;
    status.fullScale = identity.fullScale;
    status.connectionState = model->connectionState();
    status.lastError = model->state()->errorText();
    status.last = model->state()->last();
    status.alarm = alarmWords(model->state()->alarm());
    return status;
}

void aIC::kovraIsReady(Kovra *)
{
    cycle->connectionReady();
}

void aIC::changedIsBusy(const SMsg &msg)
{
    cycle->busyReported(msg);
}

void aIC::ansGetValue(const SMsg &msg)
{
    cycle->valueAnswered(msg);
}

void aIC::checkAlert(double v)
{
    cycle->checkAlert(v);
}

void aIC::sendAlert()
{
    cycle->sendAlert();
}

void aIC::askEmitAlertLevel(const SMsg &)
{
    cycle->sendAlert();
}
