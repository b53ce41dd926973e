#include "aIC.h"

#include "AlertLevel.h"
#include "Background.h"
#include "ChannelState.h"
#include "DevicePresets.h"
#include "Kovra.h"
#include "ModuleConfig.h"
#include "PanelStatus.h"
#include "PanelTools.h"
#include "SMsg.h"
#include "SenderAddress.h"
#include "ValueAge.h"
#include "ValueText.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPanel, "pelun.panel")

const QString typeCT08 = QStringLiteral("CT08");
const QString type974 = QStringLiteral("974");

bool isErrorAnswer(const SMsg &msg)
{
    return msg.params.startsWith(QLatin1String("Er:"));
}

} // namespace

aIC::aIC()
    : QWidget(nullptr)
    , type(typeCT08)
{
    setupUi(this);
    // Made after the form, so that it goes after the display that shows it.
    state = new ChannelState(this);
    disp->setChannel(state);
    connect(state, SIGNAL(alert()), this, SLOT(sendAlert()));
    // Named anew only when the level changes, which most values do not.
    connect(state, &ChannelState::changed, this,
            [this, shown = static_cast<const AlertLevel *>(nullptr)]() mutable {
                if (state->level() == shown)
                    return;
                shown = state->level();
                LevelName->setText(shown ? shown->Name : QString());
            });
    new PanelTools(this, LevelName, disp);
}

void aIC::setKovra(Kovra *client)
{
    if (!client)
        return;
    kovra = client;
    connect(kovra, SIGNAL(ConnectionIsReady(Kovra *)), this, SLOT(kovraIsReady(Kovra *)),
            Qt::UniqueConnection);
    // Every panel sends its level alert on a request, in the order the panels were wired.
    connect(kovra, SIGNAL(AskEmitAlertLevel(SMsg)), this, SLOT(askEmitAlertLevel(SMsg)));
}

void aIC::configure(const ModuleConfig &module)
{
    ModuleName->setText(module.name);
    type = module.type;
    id = module.id;
    state->setModuleId(id);
    driver = module.driver;
    ch = module.ch;
    chAddress = module.chAddress();
    isParent = module.isParent;
    state->setFullScale(module.fullScale);
    fullScale = module.fullScale;
    monitorCycle = module.monitorCycle;
    rawUnit = module.unit;
}

void aIC::setLevelTable(const AlertLevelTable *table)
{
    state->setLevelTable(table);
    // As wide as the widest name, once: a label of a fixed size that changes its text leaves
    // the layouts alone, where a label that follows its text would lay out the whole window
    // again at each change of level.
    int widest = 0;
    if (table) {
        for (const AlertLevel &level : table->levels)
            widest = std::max(widest, LevelName->fontMetrics().horizontalAdvance(level.Name));
    }
    LevelName->setFixedSize(widest, LevelName->fontMetrics().height());
}

void aIC::setBackground(const QColor &colour)
{
    setPalette(backgroundPalette(palette(), colour));
    // The panel itself is not filled, as a style sheet would not fill it: its margin shows
    // the window's background around the frame.
    frame->setAutoFillBackground(true);
}

void aIC::keepHistory(int hours)
{
    state->keepHistory(hours);
}

void aIC::setConfigFindings(const QStringList &findings)
{
    ConfigMark->setToolTip(findings.join(QLatin1Char('\n')));
    ConfigMark->setVisible(!findings.isEmpty());
}

void aIC::acknowledge()
{
    state->acknowledge(QDateTime::currentMSecsSinceEpoch());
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
    connectionState = words;
}

PanelStatus aIC::status() const
{
    PanelStatus status;
    status.moduleName = ModuleName->text();
    status.chAddress = chAddress;
    status.driver = driver;
    status.type = type;
    status.isParent = isParent;
    status.fullScale = fullScale;
    status.connectionState = connectionState;
    status.lastError = state->errorText();
    status.last = state->last();
    return status;
}

void aIC::review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs)
{
    const QString staleReason = state->age().staleReason(now, loggedIn, staleAfterMs);
    state->setStaleReason(staleReason);
    if (!staleReason.isEmpty())
        state->markGap(loggedIn ? GapReason::Stale : GapReason::NotLoggedIn);
    if (isParent && loggedIn && state->age().nudgeDue(now, valueTimeoutMs))
        send(driver, QStringLiteral("IsBusy"));
}

void aIC::send(const QString &receiver, const QString &command, const QString &params)
{
    kovra->SendMessage(id, receiver, command, params);
}

void aIC::kovraIsReady(Kovra *)
{
    state->age().loggedIn(ValueAge::now());
    skippingReading = skipsResetReading;
    if (!isParent)
        return;
    send(QStringLiteral("System"), QStringLiteral("flgon"), driver);
    send(driver, QStringLiteral("IsBusy"));
    send(driver, QStringLiteral("Reset"));
    if (type == typeCT08) {
        send(driver, QStringLiteral("CounterReset"));
        send(driver, QStringLiteral("SetTimerPreset"),
             DevicePresets::timerPresetText(monitorCycle));
    } else if (type == type974) {
        send(driver, QStringLiteral("SetMode"), QStringLiteral("0"));
        send(driver, QStringLiteral("SetCountPreset"),
             DevicePresets::countPresetText(monitorCycle));
    }
}

void aIC::changedIsBusy(const SMsg &msg)
{
    if (!isFrom(msg.sender, driver))
        return;
    // An error is shown, and then read as any other text is: as not busy, so that the cycle
    // goes on instead of waiting for a report that may never come.
    if (isErrorAnswer(msg))
        showError(msg);
    busy = msg.params.toInt() == 1;
    if (!busy)
        send(chAddress, QStringLiteral("GetValue"));
}

void aIC::ansGetValue(const SMsg &msg)
{
    if (!isFrom(msg.sender, chAddress))
        return;
    // The device has answered either way, so its next count starts either way.
    if (isErrorAnswer(msg)) {
        showError(msg);
        state->markGap(GapReason::ErrorAnswer);
        startNextCount();
        return;
    }
    const std::optional<double> v = ValueText::read(msg);
    if (!v) {
        state->noteErrorAnswer(ValueText::unreadableNote(msg));
        state->markGap(GapReason::NoNumber);
        startNextCount();
        return;
    }
    // The parent reset the counter during the set-up: what the channel reads first counted
    // nothing.
    if (skippingReading) {
        skippingReading = false;
        qCDebug(lcPanel).noquote() << QStringLiteral("%1: the first reading after the set-up, %2, "
                                                     "is not taken")
                                          .arg(ModuleName->text(), msg.params);
        startNextCount();
        return;
    }
    state->setErrorText(QString());
    state->pushValue(msg.params, *v, QDateTime::currentMSecsSinceEpoch());
    alertOnLevel(state->displayValue());
    startNextCount();
}

void aIC::startNextCount()
{
    if (!isParent)
        return;
    send(driver, QStringLiteral("CounterReset"));
    if (type == typeCT08)
        send(driver, QStringLiteral("CountStart"));
    else if (type == type974)
        send(driver, QStringLiteral("Run"));
}

void aIC::answerOther(const SMsg &msg)
{
    if ((isFrom(msg.sender, driver) || isFrom(msg.sender, chAddress)) && isErrorAnswer(msg))
        showError(msg);
}

void aIC::showError(const SMsg &msg)
{
    state->noteErrorAnswer(msg.command + QLatin1Char(' ') + msg.params);
}

void aIC::checkAlert(double v)
{
    alertOnLevel(state->normalised(v));
}

void aIC::alertOnLevel(double x)
{
    bool activates = false;
    const int level = state->lookupLevel(x, &activates);
    if (level == alertLevel || !activates)
        return;
    alertValue = x;
    alertLevel = level;
    sendAlert();
}

void aIC::sendAlert()
{
    // A panel that was never given a client has nowhere to report to.
    if (!kovra)
        return;
    // One substitution: filled one after the other, a "%3" inside the id would take the value.
    // QString::number formats both numbers as arg() does ('g', six significant digits).
    const QString text = QStringLiteral("_LevelAlert %1 %2 %3")
                             .arg(id, QString::number(alertLevel), QString::number(alertValue));
    kovra->SendToSystem(QString(), text);
    // A line the client drops before the login is no alert the server heard.
    if (kovra->takesLines())
        state->countLevelAlert();
}

void aIC::askEmitAlertLevel(const SMsg &)
{
    sendAlert();
}
