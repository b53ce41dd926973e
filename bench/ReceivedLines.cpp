/*
 * Generates repeatable protocol lines without randomness: for each period and driver, three
 * busy-state lines and then one value line per channel. With the default sizes that is 10 * (3 +
 * 10) = 130 lines a period.
 */
#include "bench/ReceivedLines.h"

namespace ReceivedLines {

QByteArray driverName(int driver)
{
    return "Counter" + QByteArray::number(driver);
}

QByteArray channelAddress(int driver, int channel)
{
    return driverName(driver) + ".Ch" + QByteArray::number(channel);
}

QVector<QByteArray> mix(int periods, int driverCount, int channelCount)
{
    QVector<QByteArray> lines;
    int n = 0;
    // Every fourth line with a carriage return, every seventh with a tab.
    const auto add = [&](QByteArray line) {
        if (n % 7 == 3)
            line.replace(line.indexOf(' '), 1, "\t");
        if (n % 4 == 1)
            line += '\r';
        lines << line + '\n';
        ++n;
    };
    for (int period = 0; period < periods; ++period) {
        for (int d = 0; d < driverCount; ++d) {
            const QByteArray parent = "Pelun.M" + QByteArray::number(d) + "0";
            add(driverName(d) + ">Pelun _ChangedIsBusy 1");
            add(driverName(d) + ">" + parent + " @IsBusy 1");
            add(driverName(d) + ">Pelun _ChangedIsBusy 0");
            for (int c = 0; c < channelCount; ++c) {
                // Stays within 200 to 899: period 10, driver 5, channel 5 give 940 % 700 = 240, so
                // 440.
                const int counts = 200 + (period * 37 + d * 101 + c * 13) % 700;
                add(channelAddress(d, c) + ">Pelun.M" + QByteArray::number(d)
                    + QByteArray::number(c) + " @GetValue " + QByteArray::number(counts));
            }
        }
    }
    return lines;
}

} // namespace ReceivedLines
