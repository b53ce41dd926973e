#include "aIC.h"

#include "DevicePresets.h"
#include "Kovra.h"
#include "ModuleConfig.h"
#include "SMsg.h"

namespace {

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
    connect(disp, SIGNAL(alert()), this, SLOT(sendAlert()));
}

void aIC::setKovra(Kovra *client)
{
    if (!client)
        return;
    kovra = client;
    connect(kovra, SIGNAL(ConnectionIsReady(Kovra *)), this, SLOT(kovraIsReady(Kovra *)),
            Qt::UniqueConnection);
    connect(kovra, SIGNAL(AnsIsBusy(SMsg)), this, SLOT(changedIsBusy(SMsg)));
    connect(kovra, SIGNAL(EvChangedIsBusy(SMsg)), this, SLOT(changedIsBusy(SMsg)));
    connect(kovra, SIGNAL(AnsGetValue(SMsg)), this, SLOT(ansGetValue(SMsg)));
    connect(kovra, SIGNAL(AskEmitAlertLevel(SMsg)), this, SLOT(askEmitAlertLevel(SMsg)));
    connect(kovra, &Kovra::AnsOther, this, &aIC::answerOther);
}

void aIC::configure(const ModuleConfig &module)
{
    ModuleName->setText(module.name);
    type = module.type;
    id = module.id;
    disp->setModuleId(id);
    driver = module.driver;
    ch = module.ch;
    chAddress = module.chAddress();
    isParent = module.isParent;
    disp->setFullScale(module.fullScale);
    fullScale = module.fullScale;
    monitorCycle = module.monitorCycle;
}

void aIC::setLevelTable(const AlertLevelTable *table)
{
    disp->setLevelTable(table);
}

void aIC::setConnectionState(const QString &state)
{
    connectionState = state;
}

void aIC::review(qint64 now, bool loggedIn, int staleAfterMs, int valueTimeoutMs)
{
    disp->setStaleReason(age.staleReason(now, loggedIn, staleAfterMs));
    if (isParent && loggedIn && age.nudgeDue(now, valueTimeoutMs))
        send(driver, QStringLiteral("IsBusy"));
}

void aIC::send(const QString &receiver, const QString &command, const QString &params)
{
    kovra->SendMessage(id, receiver, command, params);
}

void aIC::kovraIsReady(Kovra *)
{
    age.loggedIn(ValueAge::now());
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
    if (msg.sender != driver)
        return;
    if (isErrorAnswer(msg)) {
        showError(msg);
        return;
    }
    busy = msg.params.toInt() == 1;
    if (!busy)
        send(chAddress, QStringLiteral("GetValue"));
}

void aIC::ansGetValue(const SMsg &msg)
{
    if (msg.sender != chAddress)
        return;
    // The device has answered either way, so its next count starts either way.
    if (isErrorAnswer(msg)) {
        showError(msg);
        startNextCount();
        return;
    }
    if (!lastError.isEmpty()) {
        lastError.clear();
        disp->setErrorText(lastError);
    }
    age.valueCame(ValueAge::now());
    disp->setStaleReason(QString());
    const double v = msg.params.toDouble();
    disp->pushValue(v);
    checkAlert(v);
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
    if ((msg.sender == driver || msg.sender == chAddress) && isErrorAnswer(msg))
        showError(msg);
}

void aIC::showError(const SMsg &msg)
{
    lastError = msg.command + QLatin1Char(' ') + msg.params;
    disp->setErrorText(lastError);
}

void aIC::checkAlert(double v)
{
    const double x = v / fullScale * 10;
    bool activates = false;
    const int level = disp->lookupLevel(x, &activates);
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
    const QString text
        = QStringLiteral("_LevelAlert %1 %2 %3").arg(id).arg(alertLevel).arg(alertValue);
    kovra->SendToSystem(QString(), text);
}

void aIC::askEmitAlertLevel(const SMsg &)
{
    sendAlert();
}
