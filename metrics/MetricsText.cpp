/*
 * Turns what a MetricsSource reports into the text of one scrape, in a buffer that the caller
 * keeps. write() empties the buffer, appends the process-wide families and then builds a Writer,
 * which reads each channel and formats its labels once. The family() calls that follow walk those
 * copies, one family after the other. A family's head is written even when no sample follows it.
 */
#include "metrics/MetricsText.h"

#include "metrics/MetricsSource.h"
#include "metrics/PromText.h"

#include <QVector>

#include <optional>

namespace MetricsText {

const char contentType[] = "text/plain; version=0.0.4";

namespace {

using PromText::Type;

// One sample, behind its metric name and its labels as written once for the scrape.
template<typename Number>
void appendSample(QByteArray &out, const char *name, const QByteArray &labels, Number value)
{
    out += name;
    out += labels;
    out += ' ';
    // The type of the value picks the overload: a double can come out as NaN or +Inf, a quint64
    // comes out as plain digits.
    PromText::appendNumber(out, value);
    out += '\n';
}

// {module="...",id="...",address="..."}
QByteArray channelLabels(const ChannelMetrics &channel)
{
    QByteArray labels;
    labels += "{module=";
    // appendLabelValue() writes the quotes too, so the literals here hold only names, commas and
    // braces.
    PromText::appendLabelValue(labels, channel.module);
    labels += ",id=";
    PromText::appendLabelValue(labels, channel.id);
    labels += ",address=";
    PromText::appendLabelValue(labels, channel.address);
    labels += '}';
    return labels;
}

double flag(bool on)
{
    return on ? 1.0 : 0.0;
}

// Holds the channels of one scrape by value, with the labels of each at the same index, so that
// the families all show the same reading of a channel. It writes through a reference, so the
// buffer must outlive it.
class Writer
{
public:
    Writer(const MetricsSource &source, QByteArray &out)
        : out(out)
    {
        const int count = source.channelCount();
        channels.reserve(count);
        labels.reserve(count);
        for (int index = 0; index < count; ++index) {
            channels.append(source.channel(index));
            // Formatted here once for each channel instead of once for each sample; constLast()
            // reads the copy just appended without detaching the vector.
            labels.append(channelLabels(channels.constLast()));
        }
    }

    // A family with a sample for each channel that `value` gives a number for.
    template<typename Value> void family(const char *name, Type type, const char *help, Value value)
    {
        PromText::appendFamilyHead(out, name, type, help);
        for (int index = 0; index < channels.size(); ++index) {
            // The test is for an empty optional, not for zero: a channel without a number gets no
            // line, while a value of 0 is written.
            if (const auto number = value(channels.at(index)))
                appendSample(out, name, labels.at(index), *number);
        }
    }

private:
    QByteArray &out;
    QVector<ChannelMetrics> channels;
    QVector<QByteArray> labels;
};

} // namespace

void write(const MetricsSource &source, QByteArray &out)
{
    // The same block again, or, while a socket still sends the last text from it, a new block
    // of its size: the text does not grow block by block, and memory is not asked for anew.
    const int capacity = out.capacity();
    if (out.isDetached()) {
        out.reserve(capacity); // resize keeps a block whose size is reserved
        out.resize(0);
    } else {
        // Lets go of the shared block only, so its other holder keeps the bytes it is sending. The
        // capacity is read beforehand because clear() loses it.
        out.clear();
        out.reserve(capacity);
    }
    // Asked once, so that the process families of a scrape agree with each other.
    const ProcessMetrics process = source.process();
    PromText::appendFamilyHead(out, "pelun_build_info", Type::Gauge,
                               "Always 1; the label version is the monitor's version.");
    QByteArray versionLabel = "{version=";
    PromText::appendLabelValue(versionLabel, process.version);
    versionLabel += '}';
    appendSample(out, "pelun_build_info", versionLabel, 1.0);
    PromText::appendFamilyHead(out, "pelun_connected", Type::Gauge,
                               "1 while the monitor is logged in on the message server, else 0.");
    // Empty labels leave the name right before the space, without braces: "pelun_connected 1".
    appendSample(out, "pelun_connected", QByteArray(), flag(process.connected));
    PromText::appendFamilyHead(out, "pelun_connection_losses_total", Type::Counter,
                               "Connections to the message server lost since the start.");
    appendSample(out, "pelun_connection_losses_total", QByteArray(), process.connectionLossesTotal);
    PromText::appendFamilyHead(out, "pelun_disconnected_since_seconds", Type::Gauge,
                               "Unix time at which the monitor lost the message server, kept "
                               "over every attempt until it is logged in again; absent while "
                               "logged in.");
    // At 0 only the head is written. Dividing by 1000.0 keeps the milliseconds as a fraction: 1500
    // gives 1.5.
    if (process.disconnectedSinceMs != 0)
        appendSample(out, "pelun_disconnected_since_seconds", QByteArray(),
                     process.disconnectedSinceMs / 1000.0);
    PromText::appendFamilyHead(out, "pelun_alarm_flood", Type::Gauge,
                               "1 during an alarm flood (more than Flood Alarms raised within "
                               "Flood Minutes), else 0.");
    appendSample(out, "pelun_alarm_flood", QByteArray(), flag(process.alarmFlood));
    PromText::appendFamilyHead(out, "pelun_alarms_raised_total", Type::Counter,
                               "New unacknowledged alarms raised since the start, by the "
                               "priority of the level that raised them.");
    // Priorities count from 1 and the array from 0, so priority 1 reads entry 0. A priority that
    // has raised nothing is written as well, with 0, so that its series exists before its first
    // alarm.
    for (int priority = 1; priority <= int(process.alarmsRaisedTotal.size()); ++priority) {
        const QByteArray labels = "{priority=\"" + QByteArray::number(priority) + "\"}";
        appendSample(out, "pelun_alarms_raised_total", labels,
                     process.alarmsRaisedTotal[priority - 1]);
    }

    // The format wants all samples of a family together under its head, so each call below goes
    // through all channels for one family, rather than all families for one channel. The order of
    // the calls is the order in the text.
    Writer channels(source, out);
    channels.family(
        "pelun_value", Type::Gauge,
        "The latest value on the display scale, where full scale reads 10; absent "
        "before the first value.",
        [](const ChannelMetrics &c) { return c.hasValue ? std::optional(c.value) : std::nullopt; });
    // The number the panel took from the text, converted the way the panel converts it.
    channels.family("pelun_raw_value", Type::Gauge,
                    "The latest value as the channel sent it; absent before the first value.",
                    [](const ChannelMetrics &c) {
                        return c.hasValue ? std::optional(c.rawText.toDouble()) : std::nullopt;
                    });
    // The cast settles which appendNumber() is called: an int converts equally well to double and
    // to quint64, and the call would not compile.
    channels.family("pelun_level", Type::Gauge,
                    "The number of the alert level that holds the latest value; 0 when none does.",
                    [](const ChannelMetrics &c) { return std::optional(double(c.level)); });
    channels.family("pelun_value_age_seconds", Type::Gauge,
                    "Seconds since the latest value came; absent before the first value.",
                    [](const ChannelMetrics &c) {
                        return c.hasValue ? std::optional(c.ageSeconds) : std::nullopt;
                    });
    // Has a sample for every channel, even before the first value, unlike the families that depend
    // on hasValue.
    channels.family("pelun_stale", Type::Gauge,
                    "1 while the panel shows its value as stale, else 0.",
                    [](const ChannelMetrics &c) { return std::optional(flag(c.stale)); });
    channels.family("pelun_unacknowledged", Type::Gauge,
                    "1 while an alarm of the channel waits for an operator's acknowledgement, "
                    "else 0.",
                    [](const ChannelMetrics &c) {
                        // A channel that is not acknowledgeable gets no sample at all, so that a 0
                        // is not mistaken for an alarm already dealt with.
                        return c.acknowledgeable ? std::optional(flag(c.unacknowledged))
                                                 : std::nullopt;
                    });
    // The number is alarmState converted as it stands, so the list in the help text has to change
    // together with that type's values.
    channels.family("pelun_alarm_state", Type::Gauge,
                    "The channel's alarm: 0 Normal, 1 Unacknowledged, 2 Acknowledged, 3 Returned "
                    "unacknowledged, 4 Shelved, 5 Out of service.",
                    [](const ChannelMetrics &c) { return std::optional(double(c.alarmState)); });
    channels.family("pelun_alarm_priority", Type::Gauge,
                    "The priority of the level the alarm latched, 1 urgent to 4 low; 0 when "
                    "Normal.",
                    [](const ChannelMetrics &c) { return std::optional(double(c.alarmPriority)); });
    // The counters keep their own type here, since a cast to double would round whole numbers
    // above 2^53.
    channels.family("pelun_values_total", Type::Counter,
                    "Values taken from the channel since the start.",
                    [](const ChannelMetrics &c) { return std::optional(c.counters.valuesTotal); });
    channels.family(
        "pelun_level_alerts_total", Type::Counter,
        "Level-alert events sent for the channel since the start.",
        [](const ChannelMetrics &c) { return std::optional(c.counters.levelAlertsTotal); });
    channels.family(
        "pelun_error_answers_total", Type::Counter,
        "Answers about the channel that carried an error instead of a value, since "
        "the start.",
        [](const ChannelMetrics &c) { return std::optional(c.counters.errorAnswersTotal); });
}

} // namespace MetricsText
