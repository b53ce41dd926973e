/*
 * Joins section and key into a place, then escapes the finished line, so control characters from
 * every part become codes.
 */
#include "config/ConfigFinding.h"

#include "config/PrintableText.h"

QString formatFinding(const QString &file, const ConfigFinding &finding)
{
    const QString place = finding.key.isEmpty()
        ? QStringLiteral("[%1]").arg(finding.section)
        : QStringLiteral("[%1] %2").arg(finding.section, finding.key);
    return printable(QStringLiteral("%1: %2: %3").arg(file, place, finding.problem));
}
