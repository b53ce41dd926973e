#include "sim/FaultPlan.h"

namespace {

constexpr int defaultCloseAfter = 10;
constexpr int defaultEvery = 5;
constexpr int defaultBurst = 10000;
constexpr int largestCount = 100000000;

// A whole number from 1 to largestCount, or nothing.
std::optional<int> count(const QString &text)
{
    bool ok = false;
    // The conversion also fails on an empty text and on a number too big for an int.
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > largestCount)
        return std::nullopt;
    return n;
}

// The fallback serves a bare name only: "garbage" gives 5, while "garbage=" counts as having a
// value, an empty one, and is refused. A refused value leaves the field untouched.
bool setCount(int &field, const QString &value, bool hasValue, int fallback)
{
    if (!hasValue) {
        field = fallback;
        return true;
    }
    const std::optional<int> n = count(value);
    if (!n)
        return false;
    field = *n;
    return true;
}

bool setDrop(FaultPlan &plan, const QString &value)
{
    // Splitting at the last colon lets the word hold colons itself: "A:B:2" drops the second
    // "A:B", but "A:B" fails because "B" is no count. Without a colon the first occurrence is
    // meant.
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    const QString word = colon < 0 ? value : value.left(colon);
    const std::optional<int> n = colon < 0 ? std::optional<int>(1) : count(value.mid(colon + 1));
    if (word.isEmpty() || word.contains(QLatin1Char(' ')) || !n)
        return false;
    plan.dropCommand = word;
    plan.dropOccurrence = *n;
    return true;
}

bool apply(FaultPlan &plan, const QString &name, const QString &value, bool hasValue)
{
    if (name == QLatin1String("refuse") && !hasValue)
        return plan.refuse = true;
    if (name == QLatin1String("no-confirm") && !hasValue)
        return plan.noConfirm = true;
    if (name == QLatin1String("no-read") && !hasValue)
        return plan.noRead = true;
    if (name == QLatin1String("byte-by-byte") && !hasValue)
        return plan.byteByByte = true;
    if (name == QLatin1String("close-mid-line"))
        return setCount(plan.closeMidLineAfter, value, hasValue, defaultCloseAfter);
    if (name == QLatin1String("delay"))
        return hasValue && setCount(plan.delayMs, value, hasValue, 0);
    if (name == QLatin1String("drop"))
        return hasValue && setDrop(plan, value);
    if (name == QLatin1String("garbage"))
        return setCount(plan.garbageEvery, value, hasValue, defaultEvery);
    if (name == QLatin1String("zero-bytes"))
        return setCount(plan.zeroBytesEvery, value, hasValue, defaultEvery);
    if (name == QLatin1String("overlong"))
        return setCount(plan.overlongEvery, value, hasValue, defaultEvery);
    if (name == QLatin1String("burst"))
        return setCount(plan.burstSize, value, hasValue, defaultBurst);
    if (name == QLatin1String("burst-after"))
        return hasValue && setCount(plan.burstAfterMs, value, hasValue, 0);
    if (name == QLatin1String("burst-every"))
        return hasValue && setCount(plan.burstEveryMs, value, hasValue, 0);
    return false;
}

} // namespace

FaultPlan parseFaultPlan(const QStringList &texts, QString *error)
{
    FaultPlan plan;
    for (const QString &text : texts) {
        const int equals = text.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? text : text.left(equals);
        const QString value = equals < 0 ? QString() : text.mid(equals + 1);
        // A known name with a bad value, such as "burst=0", ends here too. The error pointer must
        // not be null.
        if (!apply(plan, name, value, equals >= 0)) {
            *error = QStringLiteral("Unknown fault '%1'.").arg(text);
            return {};
        }
    }
    return plan;
}

QString faultHelp()
{
    return QStringLiteral(
        "Make a fault, to every client let in (repeatable): refuse, no-confirm, "
        "close-mid-line[=N], byte-by-byte, delay=MS, drop=WORD[:N], garbage[=N], "
        "zero-bytes[=N], overlong[=N], burst[=N], burst-after=MS, burst-every=MS, "
        "no-read.");
}
