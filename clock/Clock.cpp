#include "clock/Clock.h"

#include <QElapsedTimer>

namespace {

// The event loop's own clocks: QElapsedTimer is monotonic where the system offers it.
class SystemClock final : public Clock
{
public:
    SystemClock() { started.start(); }

    qint64 monotonicMs() const override { return started.elapsed(); }
    qint64 wallMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

private:
    QElapsedTimer started;
};

} // namespace

Clock *Clock::system()
{
    static SystemClock clock;
    return &clock;
}
