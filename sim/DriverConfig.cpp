/*
 * Reads an INI file into driver definitions with a rate model for each channel, or into one error
 * text. readDriverConfig() first makes sure that the file opens, then a Reader takes each section
 * without a dot as a driver and follows its channel list to the sections named driver.channel.
 * Faults are not thrown: fail() keeps the first one, and number() and period() go on with a
 * harmless number until rateModel() looks at the fault. The result is all or nothing, as a single
 * fault leaves the caller with an empty list.
 */
#include "sim/DriverConfig.h"

#include "sim/SystemNode.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <cmath>
#include <optional>

namespace {

// Node and channel names end up in addresses, which split at ".", ">" and blanks.
bool isAddressable(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[.>\\s]"));
    return !name.isEmpty() && !name.contains(unsafe);
}

// Reads one file; the first fault found is kept in `fault`, and ends the reading.
class Reader
{
public:
    Reader(const QString &path, std::uint64_t seed)
        : settings(path, QSettings::IniFormat)
        , seed(seed)
    {
        // The codec has to be set before the first value is read.
        settings.setIniCodec("UTF-8");
    }

    std::vector<DriverDefinition> drivers();
    // Empty as long as all is well; the caller has to look here, since an empty result alone gives
    // no reason.
    QString fault;

private:
    std::optional<DriverDefinition> driver(const QString &section);
    std::unique_ptr<RateModel> rateModel(const QString &section);
    // Without a fallback the key is required.
    double number(const QString &section, const QString &key,
                  std::optional<double> fallback = std::nullopt);
    double period(const QString &section, const QString &key,
                  std::optional<double> fallback = std::nullopt);
    void fail(const QString &section, const QString &text);

    QSettings settings;
    // Goes up by one with each random walk, so that the walks of one file differ, while the same
    // file and seed give the same walks again.
    std::uint64_t seed;
};

std::vector<DriverDefinition> Reader::drivers()
{
    if (settings.status() != QSettings::NoError) {
        fault = QStringLiteral("not an INI file");
        return {};
    }
    const QStringList sections = settings.childGroups();
    std::vector<DriverDefinition> result;
    // Filled while the drivers are read and compared only afterwards, because a channel's section
    // may be listed before its driver's.
    QSet<QString> channelSections;
    for (const QString &section : sections) {
        // A dot marks a channel's section, which is read through its driver.
        if (section.contains(QLatin1Char('.')))
            continue;
        std::optional<DriverDefinition> definition = driver(section);
        if (!definition)
            return {};
        // The names are collected before the definition is moved into the result.
        for (const ChannelDefinition &channel : definition->channels)
            channelSections.insert(definition->name + QLatin1Char('.') + channel.name);
        result.push_back(std::move(*definition));
    }
    // A channel section that no driver lists is a misspelling, not a channel to leave out.
    for (const QString &section : sections) {
        if (section.contains(QLatin1Char('.')) && !channelSections.contains(section)) {
            fail(section, QStringLiteral("is not a listed channel of a driver"));
            return {};
        }
    }
    if (result.empty())
        fault = QStringLiteral("defines no driver");
    return result;
}

std::optional<DriverDefinition> Reader::driver(const QString &section)
{
    DriverDefinition definition;
    definition.name = section;
    // The system node's own name is reserved, so no driver may take it.
    if (!isAddressable(section) || section == SystemNode::nodeName()) {
        fail(section, QStringLiteral("is not a usable node name"));
        return std::nullopt;
    }
    const QString type = settings.value(section + QLatin1String("/Type")).toString();
    if (type == QLatin1String("CT08")) {
        definition.type = DeviceType::CT08;
    } else if (type == QLatin1String("974")) {
        definition.type = DeviceType::Type974;
    } else {
        fail(section, QStringLiteral("Type: must be CT08 or 974"));
        return std::nullopt;
    }
    // Channels=a, b reads as a list; Channels=a b as one text: both mean the same.
    const QStringList names
        = settings.value(section + QLatin1String("/Channels"))
              .toStringList()
              .join(QLatin1Char(' '))
              .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    // Empty parts are skipped above, so a missing key and one with only blanks or commas both end
    // here.
    if (names.isEmpty()) {
        fail(section, QStringLiteral("Channels: lists no channel"));
        return std::nullopt;
    }
    QSet<QString> seen;
    for (const QString &name : names) {
        // The check for duplicates covers one driver only; two drivers may use the same channel
        // name, as their sections differ.
        if (!isAddressable(name) || seen.contains(name)) {
            fail(section,
                 QStringLiteral("Channels: '%1' %2")
                     .arg(name,
                          seen.contains(name) ? QStringLiteral("is listed twice")
                                              : QStringLiteral("is not a usable name")));
            return std::nullopt;
        }
        seen.insert(name);
        // Channel A of driver Det is described by the section [Det.A].
        std::unique_ptr<RateModel> rate = rateModel(section + QLatin1Char('.') + name);
        if (!rate)
            return std::nullopt;
        definition.channels.push_back({ name, std::move(rate) });
    }
    return definition;
}

std::unique_ptr<RateModel> Reader::rateModel(const QString &section)
{
    // Tells a missing section from one that is there but lacks its Model.
    if (!settings.childGroups().contains(section)) {
        fail(section, QStringLiteral("is missing"));
        return nullptr;
    }
    const QString model = settings.value(section + QLatin1String("/Model")).toString();
    std::unique_ptr<RateModel> rate;
    if (model == QLatin1String("constant")) {
        rate = std::make_unique<ConstantRate>(number(section, QStringLiteral("Rate")));
    } else if (model == QLatin1String("ramp")) {
        // Read in statements of their own, because C++ does not fix the order in which arguments
        // are evaluated; this way the fault reported first is the first in this order.
        const double from = number(section, QStringLiteral("From"));
        const double to = number(section, QStringLiteral("To"));
        rate = std::make_unique<RampRate>(from, to, period(section, QStringLiteral("Period")));
    } else if (model == QLatin1String("sine")) {
        // An amplitude equal to the mean is allowed: 100 and 100 swing between 0 and 200.
        const double mean = number(section, QStringLiteral("Mean"));
        const double amplitude = number(section, QStringLiteral("Amplitude"));
        // A count rate below zero has no meaning.
        if (amplitude > mean)
            fail(section, QStringLiteral("Amplitude: must not exceed Mean"));
        rate = std::make_unique<SineRate>(mean, amplitude,
                                          period(section, QStringLiteral("Period")));
    } else if (model == QLatin1String("walk")) {
        RandomWalkRate::Walk walk {};
        walk.start = number(section, QStringLiteral("Start"));
        walk.step = number(section, QStringLiteral("Step"));
        walk.min = number(section, QStringLiteral("Min"));
        walk.max = number(section, QStringLiteral("Max"));
        walk.interval = period(section, QStringLiteral("Interval"), 1.0);
        // The limits belong to the range, so a start equal to Min or Max passes; a Min above Max
        // fails for every start.
        if (!(walk.min <= walk.start && walk.start <= walk.max))
            fail(section, QStringLiteral("Start: must lie within Min and Max"));
        rate = std::make_unique<RandomWalkRate>(walk, seed++);
    } else {
        fail(section, QStringLiteral("Model: must be constant, ramp, sine or walk"));
    }
    // After a fault the model may have been built from replaced numbers, so it is thrown away
    // here.
    if (!fault.isEmpty())
        return nullptr;
    return rate;
}

// Every number of a rate model is a rate or a step: none may be negative.
double Reader::number(const QString &section, const QString &key, std::optional<double> fallback)
{
    const QVariant value = settings.value(section + QLatin1Char('/') + key);
    // The fallback is for a missing key only. A key that is there but empty fails below.
    if (!value.isValid() && fallback)
        return *fallback;
    bool ok = false;
    // QSettings reads 1,5 as a list of two, whose text is empty, so a decimal comma is refused.
    const double number = value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0.0) {
        fail(section, key + QLatin1String(": must be a number of 0 or more"));
        return 0.0;
    }
    return number;
}

// Periods and intervals in seconds; the models divide by them.
double Reader::period(const QString &section, const QString &key, std::optional<double> fallback)
{
    const double seconds = number(section, key, fallback);
    // When number() has already failed, its 0 leads here as well, but fail() keeps the first text.
    if (seconds <= 0.0)
        fail(section, key + QLatin1String(": must be above 0"));
    // The models are built even after a fault, so they must not be given a zero to divide by.
    return seconds > 0.0 ? seconds : 1.0;
}

void Reader::fail(const QString &section, const QString &text)
{
    // The first fault is the one to report; what follows from it is noise.
    if (fault.isEmpty())
        fault = QLatin1Char('[') + section + QLatin1String("] ") + text;
}

} // namespace

// On failure the text goes to error, which must not be null; on success error is left as it was.
std::vector<DriverDefinition> readDriverConfig(const QString &path, std::uint64_t seed,
                                               QString *error)
{
    // QSettings reads a missing file as an empty one; that must not pass for a configuration.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QLatin1String(": ") + file.errorString();
        return {};
    }
    // Opened only to test it and to get the system's reason; the Reader opens the path itself.
    file.close();
    Reader reader(path, seed);
    std::vector<DriverDefinition> drivers = reader.drivers();
    // The fault decides, not the list.
    if (!reader.fault.isEmpty()) {
        *error = path + QLatin1String(": ") + reader.fault;
        return {};
    }
    return drivers;
}
