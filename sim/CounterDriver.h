#pragma once

#include "sim/DriverConfig.h"
#include "sim/SimNode.h"

#include <QTimer>

#include <optional>

class QElapsedTimer;

// A counter device's driver node. Its device counts every channel for the preset time while
// it reports busy; each channel's value is the count of the last counting period.
class CounterDriver : public SimNode
{
    Q_OBJECT

public:
    // `clock` is the simulator's time base, shared by every driver.
    CounterDriver(DriverDefinition definition, const QElapsedTimer &clock,
                  QObject *parent = nullptr);

    // Unpaced, a count ends at once, though its counts still cover the preset time.
    void setPaced(bool paced) { this->paced = paced; }
    // Paced, a count ends after its preset time divided by `speed`; its counts still cover
    // the preset time.
    void setSpeed(double speed) { this->speed = speed; }

    QString name() const override { return nodeName; }
    QVector<QByteArray> handle(const SMsg &msg) override;

private:
    struct Channel
    {
        QString name;
        std::unique_ptr<RateModel> rate;
        qint64 counts = 0;
    };
    using Handler = QByteArray (CounterDriver::*)(const SMsg &);
    struct Command
    {
        QLatin1String word;
        Handler run;
        bool ct08;
        bool type974;
    };
    static const Command commands[];

    QByteArray deviceCommand(const SMsg &msg);
    QByteArray channelCommand(const SMsg &msg);

    QByteArray isBusy(const SMsg &msg);
    QByteArray reset(const SMsg &msg);
    QByteArray counterReset(const SMsg &msg);
    QByteArray setTimerPreset(const SMsg &msg);
    QByteArray setMode(const SMsg &msg);
    QByteArray setCountPreset(const SMsg &msg);
    QByteArray start(const SMsg &msg);

    QByteArray takePreset(const SMsg &msg, std::optional<double> seconds);
    void finishCount();
    void clearCounts();
    void setBusy(bool nowBusy);
    double now() const;

    QString nodeName;
    DeviceType type;
    std::vector<Channel> channels;
    const QElapsedTimer &clock;
    QTimer countTimer;
    double presetSeconds = 1.0;
    // The running count covers [countFrom, countUntil] of the clock.
    double countFrom = 0.0;
    double countUntil = 0.0;
    bool busy = false;
    bool paced = true;
    double speed = 1.0;
};
