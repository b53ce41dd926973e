// Renders a trend window over 12 h of a channel with an outage and a stale minute, its level
// bands behind and its alarms marked, into a PNG. Usage: render-trend <file.png>

#include "AlarmHistory.h"
#include "ChannelHistory.h"
#include "TrendFixture.h"
#include "TrendWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QTextStream>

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
    if (!window.grab().toImage().save(arguments.at(1))) {
        QTextStream(stderr) << "render-trend: cannot write " << arguments.at(1) << "\n";
        return 1;
    }
    return 0;
}
