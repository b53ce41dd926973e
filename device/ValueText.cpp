/*
 * Turns a value answer into a number, or into a note that can be shown when read() finds none.
 */
#include "device/ValueText.h"

#include "client/SMsg.h"

#include <cmath>

namespace {

constexpr int longestShown = 24;

QString escaped(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        // A tab, for example, comes out as \x09.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

namespace ValueText {

std::optional<double> read(const SMsg &answer)
{
    if (answer.cutAtZero)
        return std::nullopt;
    bool ok = false;
    const double value = answer.params.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString unreadableNote(const SMsg &answer)
{
    // Cut before escaping, so that no escape sequence is split; the note may therefore be longer
    // than the limit.
    QString shown = answer.params.left(longestShown);
    const bool shortened = shown.size() < answer.params.size();
    shown = escaped(shown);
    if (answer.cutAtZero)
        shown += QStringLiteral("\\0");
    if (shortened || answer.cutAtZero)
        shown += QChar(0x2026);
    return QStringLiteral("unreadable value '%1'").arg(shown);
}

} // namespace ValueText
