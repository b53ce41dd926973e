// Renders a trend window over 12 h of a channel with an outage and a stale minute, its level
// bands behind, its alarms marked and the mouse's readout on its trace, into a PNG.
// Usage: render-trend <file.png>

#include "TrendFixture.h"
#include "history/AlarmHistory.h"
#include "history/ChannelHistory.h"
#include "trend/TrendWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QTextStream>
#include <qwt_plot.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: render-trend <file.png>\n";
        return 2;
    }
    // An afternoon's end, so that the picture reads the same every time it is made.
    const qint64 end = QDateTime(QDate(2026, 12, 18), QTime(18, 0)).toMSecsSinceEpoch();
    ChannelHistory history(12);
    AlarmHistory alarms;
    TrendFixture::fill(history, end, TrendFixture::secondMs, &alarms);
    TrendChannel channel = TrendFixture::channel();
    channel.alarms = &alarms;
    TrendWindow window(&history, channel);
    window.resize(960, 520);
    window.show();
    // The mouse resting on the trace at a quarter to two, its readout beside it.
    QWidget *canvas = window.plot()->canvas();
    const qint64 restingMs = end - 4 * TrendFixture::hourMs - 15 * TrendFixture::minuteMs;
    const QPoint resting(
        qRound(window.plot()->canvasMap(QwtPlot::xBottom).transform(double(restingMs))),
        qRound(
            window.plot()->canvasMap(QwtPlot::yLeft).transform(TrendFixture::valueAt(restingMs))));
    QMouseEvent move(QEvent::MouseMove, resting, canvas->mapToGlobal(resting), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    if (!window.grab().toImage().save(arguments.at(1))) {
        QTextStream(stderr) << "render-trend: cannot write " << arguments.at(1) << "\n";
        return 1;
    }
    return 0;
}
