/*
 * Judges one configuration value by its kind and words what the program will make of it, without
 * changing the value. valueProblems picks the checker, and an empty result means there is nothing
 * to report. Several checkers use the same Convert functions as the readers, but the stated
 * fallbacks are plain text, so a changed fallback needs its wording changed here too. Kinds made
 * of several items are tested for length first, and their items are looked at only when there are
 * enough. No state is shared between calls, and only the sound check touches the disk.
 */
#include "config/ValueCheck.h"

#include "config/Conversions.h"
#include "config/MetricsConfig.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

using Kind = KnownKeys::Kind;

// QSettings returns a string list when an INI value has a comma outside double quotes, so the type
// alone shows that a single text was split.
QStringList textProblems(const QVariant &value)
{
    if (value.type() != QVariant::StringList)
        return {};
    return { QStringLiteral("%1 holds a comma, so it is a list; reads as %2 (put the value in "
                            "double quotes)")
                 .arg(quoted(valueText(value)), quoted(Convert::toText(value))) };
}

QStringList wireTextProblems(const QVariant &value)
{
    QStringList problems = textProblems(value);
    const QString text = Convert::toText(value);
    bool lineBreak = false;
    bool control = false;
    bool beyondLatin1 = false;
    // The flags are gathered over the whole text, so a kind of fault is reported once however many
    // characters show it.
    for (const QChar c : text) {
        lineBreak = lineBreak || Convert::isLineBreakOrNul(c);
        // Line breaks and NUL are control characters too, but they are removed rather than sent,
        // so they are kept out of this flag and get their own finding.
        control
            = control || (c.category() == QChar::Other_Control && !Convert::isLineBreakOrNul(c));
        beyondLatin1 = beyondLatin1 || c.unicode() > 0xff;
    }
    if (lineBreak)
        problems.append(QStringLiteral("holds a line break or NUL; removed, reads as %1")
                            .arg(quoted(Convert::toWireText(value))));
    if (control)
        problems.append(QStringLiteral("holds control characters; they are sent as they are"));
    if (beyondLatin1)
        problems.append(QStringLiteral("holds text outside Latin-1; it is sent as '?'"));
    return problems;
}

QStringList integerProblems(const QVariant &value)
{
    bool ok = false;
    value.toInt(&ok);
    if (ok)
        return {};
    return { QStringLiteral("%1 is not a whole number; reads as 0").arg(quoted(valueText(value))) };
}

QStringList realProblems(const QVariant &value)
{
    bool ok = false;
    value.toDouble(&ok);
    if (ok)
        return {};
    return { QStringLiteral("%1 is not a number; reads as 0").arg(quoted(valueText(value))) };
}

QStringList flagProblems(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    // A 2 converts well and is still reported, because only 0 and 1 are meaningful here.
    if (ok && (number == 0 || number == 1))
        return {};
    return { QStringLiteral("%1 is neither 0 nor 1; reads as off (only 1 switches it on)")
                 .arg(quoted(valueText(value))) };
}

// A whole number of at least `low` (and at most `high`); else what it reads as.
QStringList boundedIntegerProblems(const QVariant &value, int low, int high, const QString &else_)
{
    // Both bounds are inclusive. The caller's else_ ends either finding, so it must fit a value
    // that is no number as well as one out of bounds.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return {
            QStringLiteral("%1 is not a whole number; %2").arg(quoted(valueText(value)), else_)
        };
    if (number >= low && number <= high)
        return {};
    // The largest int as `high` means no upper limit, so a count of 0 is told as "below 1" rather
    // than as outside a range ending in a huge number.
    const QString bounds = high == std::numeric_limits<int>::max()
        ? QStringLiteral("below %1").arg(low)
        : QStringLiteral("outside %1 to %2").arg(low).arg(high);
    return { QStringLiteral("%1 is %2; %3").arg(quoted(valueText(value)), bounds, else_) };
}

QStringList deadbandProblems(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return realProblems(value);
    if (number >= 0.0)
        return {};
    return { QStringLiteral("%1 is below 0; the alarm returns as if it were 0")
                 .arg(quoted(valueText(value))) };
}

QStringList portProblems(const QVariant &value)
{
    bool ok = false;
    // Converts as readMetricsConfig does, so the check and the reader agree on the metrics port:
    // 65535 passes, 65536 does not.
    Convert::toText(value).toUShort(&ok, 10);
    if (ok)
        return {};
    return { QStringLiteral("%1 is not a port number (0 to 65535); reads as 0")
                 .arg(quoted(valueText(value))) };
}

// Items that are no whole number, then items outside [low, high] with what they become.
QStringList integerItemProblems(const QStringList &items, int count, int low, int high,
                                const QString &outside)
{
    QStringList problems;
    // Items past `count` are ignored: a position "1, 2, x" gives no finding. Each item is judged
    // by itself, so the colour "300, x, 0" gives two.
    for (const QString &item : items.mid(0, count)) {
        bool ok = false;
        const int number = item.toInt(&ok, 10);
        if (!ok)
            problems.append(
                QStringLiteral("item %1 is not a whole number; reads as 0").arg(quoted(item)));
        else if (number < low || number > high)
            problems.append(
                QStringLiteral("item %1 is outside %2 to %3; %4")
                    .arg(quoted(item), QString::number(low), QString::number(high), outside));
    }
    return problems;
}

QStringList tooShort(const QStringList &items, int count, const QString &what,
                     const QString &becomes)
{
    // An empty result means the list is long enough, which callers rely on before they go on to
    // the items.
    if (items.size() >= count)
        return {};
    // The texts go in through a single arg call, so a "%2" inside the user's items is not taken
    // for a placeholder.
    return { QStringLiteral("%1 has fewer than %2 items (%3); %4")
                 .arg(quoted(items.join(QStringLiteral(", "))), QString::number(count), what,
                      becomes) };
}

QStringList positionProblems(const QStringList &items)
{
    const QStringList short_ = tooShort(items, 2, QStringLiteral("column, row"),
                                        QStringLiteral("the panel goes to column 0 in the row of "
                                                       "its place in ModuleNames"));
    // A short list is reported alone: the panel then goes to its default place, so faults in the
    // items it does have would not matter.
    if (!short_.isEmpty())
        return short_;
    return integerItemProblems(items, 2, 0, Convert::largestGridIndex,
                               QStringLiteral("counts as 0"));
}

QStringList panelColorProblems(const QStringList &items)
{
    const QStringList short_ = tooShort(items, 3, QStringLiteral("red, green, blue"),
                                        QStringLiteral("the panel keeps the window's background"));
    if (!short_.isEmpty())
        return short_;
    // An item out of range is still passed to the style sheet, whereas ModuleConfig's background
    // turns invalid for the same list.
    return integerItemProblems(items, 3, 0, 255,
                               QStringLiteral("the style sheet gets it as it is"));
}

QStringList levelColorProblems(const QStringList &items)
{
    const QStringList short_
        = tooShort(items, 3, QStringLiteral("red, green, blue"), QStringLiteral("reads as white"));
    if (!short_.isEmpty())
        return short_;
    return integerItemProblems(items, 3, 0, 255, QStringLiteral("the colour reads as invalid"));
}

// Works in two stages: first whether both ends are usable numbers, then how they lie to each
// other.
QStringList rangeProblems(const QVariant &value)
{
    const QStringList items = Convert::toList(value);
    const QStringList short_ = tooShort(items, 2, QStringLiteral("low, high"),
                                        QStringLiteral("the band reads as -100 to 100"));
    if (!short_.isEmpty())
        return short_;
    QStringList problems;
    for (const QString &item : items.mid(0, 2)) {
        bool ok = false;
        const double number = item.toDouble(&ok);
        if (!ok)
            problems.append(
                QStringLiteral("item %1 is not a number; reads as 0").arg(quoted(item)));
        else if (!std::isfinite(number))
            problems.append(QStringLiteral("item %1 is not finite").arg(quoted(item)));
    }
    // An end that cannot be read counts as 0, so going on with "x, 0" would add a misleading
    // finding about an empty band. Past this point both ends are finite.
    if (!problems.isEmpty())
        return problems;
    const double first = Convert::itemToReal(items.at(0));
    const double second = Convert::itemToReal(items.at(1));
    // "5, 5" is reported as empty. "5, 2" is only given backwards and is told as the band 2 to 5.
    if (first == second)
        problems.append(QStringLiteral("%1 to %1 is an empty band; no value lies in it")
                            .arg(QString::number(first)));
    else if (first > second)
        problems.append(
            QStringLiteral("%1 is given high to low; reads as the band %2 to %3")
                .arg(quoted(valueText(value)), QString::number(second), QString::number(first)));
    return problems;
}

// A relative name is taken from the working folder, as the program takes it.
QStringList soundFileProblems(const QVariant &value)
{
    QStringList problems = textProblems(value);
    const QString path = Convert::toText(value);
    // An empty name means that no sound is set, which is no problem in itself.
    if (path.isEmpty())
        return problems;
    // Opening the file, rather than asking whether it exists, also finds one that may not be read.
    // Nothing is read from it, and QFile closes it on leaving the function.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        problems.append(
            QStringLiteral("cannot open %1 (%2): %3; the level plays no sound")
                .arg(quoted(path), QFileInfo(file).absoluteFilePath(), file.errorString()));
    return problems;
}

} // namespace

// valueProblems does not come here, since the table lists the metrics address as plain text; a
// caller has to ask for this check itself. Spaces around the address are accepted, because
// metricsAddressOf trims them.
QStringList ipAddressProblems(const QVariant &value, const QString &readsAs)
{
    if (!metricsAddressOf(Convert::toText(value)).isNull())
        return {};
    return { QStringLiteral("%1 is not an IP address; reads as %2")
                 .arg(quoted(valueText(value)), readsAs) };
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString valueText(const QVariant &value)
{
    // QVariant::toString gives an empty string for a list of several items, so lists are joined by
    // hand. The spacing may differ from the file: "1,2" is shown as "1, 2".
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// A new Kind needs a case here; without one it falls through to the last return and its values are
// never reported.
QStringList valueProblems(KnownKeys::Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Text:
        return textProblems(value);
    case Kind::WireText:
        return wireTextProblems(value);
    case Kind::Port:
        return portProblems(value);
    case Kind::Integer:
        return integerProblems(value);
    case Kind::Real:
        return realProblems(value);
    case Kind::Flag:
        return flagProblems(value);
    case Kind::List:
        return {};
    case Kind::Position:
        return positionProblems(Convert::toList(value));
    case Kind::PanelColor:
        return panelColorProblems(Convert::toList(value));
    case Kind::LevelColor:
        return levelColorProblems(Convert::toList(value));
    case Kind::Range:
        // Takes the value itself rather than its items, because the finding for a reversed band
        // quotes the whole value.
        return rangeProblems(value);
    case Kind::SoundFile:
        return soundFileProblems(value);
    case Kind::Priority:
        return boundedIntegerProblems(value, 1, 4,
                                      QStringLiteral("the level has no priority of its own (an "
                                                     "alarm by its blink is of priority 3)"));
    case Kind::Delay:
        return boundedIntegerProblems(value, 0, std::numeric_limits<int>::max(),
                                      QStringLiteral("reads as 0: no delay"));
    case Kind::Deadband:
        return deadbandProblems(value);
    case Kind::Count:
        return boundedIntegerProblems(value, 1, std::numeric_limits<int>::max(),
                                      QStringLiteral("the default holds"));
    }
    // Reached only by a kind that has no case above.
    return {};
}
