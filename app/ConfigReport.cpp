/*
 * Runs the configuration checks and reports what they find, as log warnings at a start or as
 * printed lines with an exit status. Both ways open the file through the same helper and put the
 * note about an absent default file before the findings; the key file is gone through only by
 * check().
 */
#include "ConfigReport.h"

#include "ConfigCheck.h"
#include "KeyFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(pelunConfig, "pelun.config")

namespace ConfigReport {
namespace {

// The program opens its file this way too (Body): INI format, UTF-8 text.
std::unique_ptr<QSettings> openAsTheProgramDoes(const QString &file)
{
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // Set before any key is read: Qt 5 would otherwise take the file's bytes as Latin-1 and garble
    // non-ASCII text.
    settings->setIniCodec("UTF-8");
    return settings;
}

// Without -c, a default file that is not there is no error: every key takes its default.
QString missingDefaultFile(const QString &file, bool named)
{
    if (named || QFileInfo::exists(file))
        return QString();
    return QStringLiteral("%1: not found in %2; every key takes its default")
        .arg(file, QDir::currentPath());
}

} // namespace

bool readable(const QString &file, QString *reason)
{
    // Asked first, so that a directory gets this fixed reason. `reason` is written only on
    // failure.
    if (QFileInfo(file).isDir()) {
        *reason = QStringLiteral("Is a directory");
        return false;
    }
    QFile probe(file);
    if (probe.open(QIODevice::ReadOnly))
        return true;
    *reason = probe.errorString();
    return false;
}

void warnAtStart(const QString &file, bool named)
{
    if (const QString missing = missingDefaultFile(file, named); !missing.isEmpty())
        qCWarning(pelunConfig).noquote() << missing;
    // The settings object is a temporary, gone before the loop's body runs, so a finding must not
    // refer back to it.
    for (const ConfigFinding &finding : checkConfiguration(*openAsTheProgramDoes(file)))
        qCWarning(pelunConfig).noquote() << formatFinding(file, finding);
}

int check(const QString &file, bool named)
{
    QTextStream out(stdout);
    QStringList lines;
    if (const QString missing = missingDefaultFile(file, named); !missing.isEmpty())
        lines.append(missing);
    const auto settings = openAsTheProgramDoes(file);
    for (const ConfigFinding &finding : checkConfiguration(*settings) + checkKeyFile(*settings))
        lines.append(formatFinding(file, finding));
    for (const QString &line : lines)
        out << line << '\n';
    // An absent default file counts too: its line alone makes the status 2.
    return lines.isEmpty() ? 0 : 2;
}

} // namespace ConfigReport
