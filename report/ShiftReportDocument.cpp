/*
 * Lays out finished statistics as a report. One function builds the HTML for both formats and
 * takes the source of the chart as a parameter, and another draws the chart. The PDF path
 * registers the drawn image under a fixed name that the HTML refers to, while the HTML path puts
 * the image into the source itself. The small helpers differ in what they expect: some escape
 * plain text, others take text that is already HTML, so check which before passing a value on.
 */
#include "report/ShiftReportDocument.h"

#include "report/ShiftStatistics.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ShiftReportDocument {

namespace {

// The image source in the PDF's HTML and the name of the resource must be the same text, or the
// picture is not found.
const QString chartName = QStringLiteral("alarms-per-hour.png");

QString when(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString channelName(const QString &module, const QString &address)
{
    // Both texts go in with one arg call, so a %2 inside a module name is not taken for a place to
    // fill.
    return escaped(QStringLiteral("%1 (%2)").arg(module, address));
}

QString paragraph(const QString &label, const QString &value)
{
    // Just the label is escaped; the value goes in as HTML, so callers escape text from the
    // journal first.
    return QStringLiteral("<p>%1: %2</p>\n").arg(escaped(label), value);
}

QString list(const QStringList &items, const QString &whenEmpty)
{
    // The items are HTML already, while `whenEmpty` is plain text and is escaped here.
    if (items.isEmpty())
        return QStringLiteral("<p>%1</p>\n").arg(escaped(whenEmpty));
    return QStringLiteral("<ul>\n<li>%1</li>\n</ul>\n")
        .arg(items.join(QStringLiteral("</li>\n<li>")));
}

QString section(const QString &title)
{
    return QStringLiteral("<h2>%1</h2>\n").arg(escaped(title));
}

QString span(const ShiftStatistics::Span &each)
{
    const QString what = each.what.left(1).toUpper() + each.what.mid(1);
    // The `endMs` of an open span is the end of the period, not a real end, so neither it nor a
    // duration is shown.
    if (each.open)
        return escaped(QStringLiteral("%1 from %2, not ended by the end of the period")
                           .arg(what, when(each.beginMs)));
    return escaped(
        QStringLiteral("%1 from %2 to %3 (%4)")
            .arg(what, when(each.beginMs), when(each.endMs), duration(each.endMs - each.beginMs)));
}

QString heldItem(const ShiftStatistics::Held &each, bool withReason)
{
    QString text = channelName(each.module, each.address);
    // Level and priority are left out when the journal gave none, so no stray commas appear. A
    // full item reads like "M1 (7): high, priority 2, unacknowledged since" and the time.
    QStringList parts;
    if (!each.levelName.isEmpty())
        parts.append(escaped(each.levelName));
    if (!each.priority.isEmpty())
        parts.append(escaped(QStringLiteral("priority %1").arg(each.priority)));
    parts.append(escaped(QStringLiteral("%1 since %2").arg(each.state, when(each.sinceMs))));
    if (withReason)
        parts.append(
            escaped(QStringLiteral("reason: %1")
                        .arg(each.reason.isEmpty() ? QStringLiteral("none given") : each.reason)));
    return text + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString alarms(int count)
{
    return count == 1 ? QStringLiteral("1 alarm") : QStringLiteral("%1 alarms").arg(count);
}

QString notRecorded(const QString &what)
{
    return QStringLiteral("unknown (the journal records no %1)").arg(what);
}

} // namespace

QString duration(qint64 ms)
{
    // Parts of a second are dropped, and from an hour on the seconds too. 185000 ms is 185 s, so
    // 185 / 60 = 3 min and 185 % 60 = 05 s; 7650000 ms is 7650 s, so 2 h and 127 % 60 = 07 min,
    // with the last 30 s left out.
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString html(const ShiftStatistics &stats, const QString &journalPath, const QString &chartSource)
{
    QString text = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                  "<title>Shift report</title></head><body>\n"
                                  "<h1>Shift report</h1>\n");
    text
        += paragraph(QStringLiteral("Period"),
                     escaped(QStringLiteral("%1 to %2").arg(when(stats.fromMs), when(stats.toMs))));
    text += paragraph(QStringLiteral("Journal"), escaped(journalPath));
    // A journal without an operator column cannot tell who was there, which is kept apart from a
    // column that stayed empty during the period.
    text += paragraph(QStringLiteral("Operators"),
                      escaped(!stats.operatorsKnown ? notRecorded(QStringLiteral("operators"))
                                  : stats.operators.isEmpty()
                                  ? QStringLiteral("none signed in")
                                  : stats.operators.join(QStringLiteral(", "))));

    text += section(QStringLiteral("Alarms per priority"));
    text += paragraph(QStringLiteral("Alarms entered"), QString::number(stats.entered));
    QStringList priorities;
    for (const auto &[priority, count] : stats.perPriority) {
        // Alarms without a priority form a group of their own: unknown where the journal has the
        // column, not recorded where it has none.
        const QString name = !priority.isEmpty() ? priority
            : stats.prioritiesKnown              ? QStringLiteral("unknown")
                                                 : notRecorded(QStringLiteral("priorities"));
        priorities.append(escaped(QStringLiteral("Priority %1: %2").arg(name).arg(count)));
    }
    text += list(priorities, QStringLiteral("No alarms entered."));

    text += section(QStringLiteral("Alarms per hour"));
    text += QStringLiteral("<p><img src=\"%1\"></p>\n").arg(escaped(chartSource));
    QStringList hours;
    for (int i = 0; i < stats.perHour.size(); ++i) {
        // Widened before multiplying: as int, i * 3600 * 1000 would overflow from hour 597 on.
        // Hours count from the start of the period, so one that begins at 06:30 is listed as
        // 06:30, 07:30 and so on.
        const qint64 begin = stats.fromMs + qint64(i) * 3600 * 1000;
        hours.append(escaped(QStringLiteral("%1: %2")
                                 .arg(QDateTime::fromMSecsSinceEpoch(begin).toString(
                                     QStringLiteral("yyyy-MM-dd HH:mm")))
                                 .arg(stats.perHour.at(i))));
    }
    text += list(hours, QString());

    text += section(QStringLiteral("Bad actors"));
    QStringList actors;
    // The statistics put the channel with the most alarms first, so the numbers of the ordered
    // list are ranks.
    for (const ShiftStatistics::Channel &each : stats.badActors)
        actors.append(channelName(each.module, each.address) + QStringLiteral(": ")
                      + alarms(each.count));
    if (actors.isEmpty())
        text += QStringLiteral("<p>No alarms entered.</p>\n");
    else
        text += QStringLiteral("<ol>\n<li>%1</li>\n</ol>\n")
                    .arg(actors.join(QStringLiteral("</li>\n<li>")));

    text += section(QStringLiteral("Acknowledgement"));
    text += paragraph(QStringLiteral("Acknowledged"), QString::number(stats.acknowledged));
    const QString none = QStringLiteral("none");
    // A negative time means that no acknowledgement was measured; 0 could not say so, as it is a
    // possible time.
    text += paragraph(QStringLiteral("Median time to acknowledge"),
                      stats.medianAcknowledgeMs < 0 ? none : duration(stats.medianAcknowledgeMs));
    text += paragraph(QStringLiteral("Longest time to acknowledge"),
                      stats.longestAcknowledgeMs < 0 ? none : duration(stats.longestAcknowledgeMs));

    text += section(QStringLiteral("Floods"));
    QStringList floods;
    for (const ShiftStatistics::Span &each : stats.floods)
        floods.append(span(each));
    // An empty list proves nothing when the journal does not record floods, so the two cases get
    // different texts. Shelving and outages below do the same.
    text += list(floods,
                 stats.managementKnown ? QStringLiteral("No floods.")
                                       : notRecorded(QStringLiteral("floods")));

    text += section(QStringLiteral("Chattering channels"));
    QStringList chattering;
    // `count` is the densest burst within the window and `entered` the total of the period, so the
    // first is never above the second.
    for (const ShiftStatistics::Channel &each : stats.chattering)
        chattering.append(channelName(each.module, each.address)
                          + escaped(QStringLiteral(": %1 alarms within %2 s, %3 in the period")
                                        .arg(each.count)
                                        .arg(ShiftStatistics::chatterWindowMs / 1000)
                                        .arg(each.entered)));
    text += list(chattering, QStringLiteral("No chattering channels."));

    text += section(QStringLiteral("Standing at the end"));
    QStringList standing;
    // Reasons belong to alarms that were set aside, so they are shown for the shelved ones only.
    for (const ShiftStatistics::Held &each : stats.standing)
        standing.append(heldItem(each, false));
    text += list(standing, QStringLiteral("No alarms standing."));

    text += section(QStringLiteral("Shelved at the end"));
    QStringList shelved;
    for (const ShiftStatistics::Held &each : stats.shelved)
        shelved.append(heldItem(each, true));
    text += list(shelved,
                 stats.managementKnown ? QStringLiteral("No alarms shelved.")
                                       : notRecorded(QStringLiteral("shelving")));

    text += section(QStringLiteral("Monitor outages"));
    QStringList outages;
    for (const ShiftStatistics::Span &each : stats.outages)
        outages.append(span(each));
    text += list(outages,
                 stats.managementKnown ? QStringLiteral("No outages.")
                                       : notRecorded(QStringLiteral("outages")));
    return text + QStringLiteral("</body></html>\n");
}

QImage chart(const ShiftStatistics &stats)
{
    const int hours = std::max(1, int(stats.perHour.size()));
    // At least 1, because the bar heights are divided by it: a period whose hours are all zero
    // gets bars of no height.
    const int most = std::max(1, *std::max_element(stats.perHour.cbegin(), stats.perHour.cend()));
    const QSize size(720, 240);
    // Keeps 48 pixels free at the left for the scale and 32 below for the times: 720 - 64 = 656
    // wide and 240 - 48 = 192 high.
    const QRect plot(48, 16, size.width() - 64, size.height() - 48);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRect(0, plot.top() - 8, plot.left() - 6, 16),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(most));
    painter.drawText(QRect(0, plot.bottom() - 8, plot.left() - 6, 16),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    const double slot = double(plot.width()) / hours;
    // One hour in so many is named, so that the names do not run into each other.
    const int every = std::max(1, int(std::ceil(40.0 / slot)));
    for (int i = 0; i < stats.perHour.size(); ++i) {
        // Multiplied out from the start rather than summed slot by slot, so that rounding to whole
        // pixels does not add up across the chart.
        const int left = plot.left() + int(i * slot);
        // A bar fills 80 % of its slot; in a long period it keeps one pixel rather than vanishing.
        const int width = std::max(1, int(slot * 0.8));
        // With a highest count of 8, an hour with 2 alarms gets 192 * 2 / 8 = 48 pixels.
        const int height = int(double(plot.height()) * stats.perHour.at(i) / most);
        // The rectangle ends one pixel above the bottom of the plot, so the axis stays visible.
        painter.fillRect(QRect(left + int(slot * 0.1), plot.bottom() - height, width, height),
                         QColor(0xc0, 0x39, 0x2b));
        if (i % every == 0)
            painter.drawText(QRect(left, plot.bottom() + 4, int(slot * every), 20),
                             Qt::AlignLeft | Qt::AlignTop,
                             QDateTime::fromMSecsSinceEpoch(stats.fromMs + qint64(i) * 3600 * 1000)
                                 .toString(QStringLiteral("HH:mm")));
    }
    return image;
}

bool writePdf(QIODevice &device, const ShiftStatistics &stats, const QString &journalPath)
{
    QPdfWriter writer(&device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("Shift report"));
    writer.setCreator(QStringLiteral("pelun"));
    QTextDocument document;
    // Registered before the HTML is set, so that the image is at hand when the text refers to it.
    document.addResource(QTextDocument::ImageResource, QUrl(chartName), chart(stats));
    document.setHtml(html(stats, journalPath, chartName));
    document.print(&writer);
    return true;
}

bool writeHtml(QIODevice &device, const ShiftStatistics &stats, const QString &journalPath)
{
    // The chart is encoded in memory, and this must be done before its base64 text is taken below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart(stats).save(&buffer, "PNG");
    const QString source
        = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QByteArray bytes = html(stats, journalPath, source).toUtf8();
    // A short write counts as a failure. The length is compared after the conversion to UTF-8,
    // where one character may take several bytes.
    return device.write(bytes) == bytes.size();
}

} // namespace ShiftReportDocument
