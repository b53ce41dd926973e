#include "session/ConfigReport.h"

#include "config/ConfigCheck.h"
#include "config/IniSyntax.h"
#include "config/PrintableText.h"
#include "session/KeyFileCheck.h"
#include "session/ValueLogCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(pelunConfig, "pelun.config")

QStringList ConfigProblems::lines() const
{
    QStringList all;
    for (const QString &note : notes)
        all.append(printable(note));
    for (const ConfigFinding &finding : findings)
        all.append(formatFinding(file, finding));
    return all;
}

namespace ConfigReport {
namespace {

// The program opens its file this way too (Body): INI format, UTF-8 text.
std::unique_ptr<QSettings> openAsTheProgramDoes(const QString &file)
{
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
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

// "FILE:LINE: problem" for each place where the file does not parse; nothing for a file
// that is not there or cannot be read, which is told otherwise.
QStringList syntaxErrors(const QString &file)
{
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly))
        return QStringList();
    const QByteArray bytes = text.readAll();
    QStringList lines;
    for (const IniSyntaxError &error : iniSyntaxErrors(bytes))
        lines.append(QStringLiteral("%1:%2: %3").arg(file).arg(error.line).arg(error.problem));
    if (!lines.isEmpty() || bytes.startsWith("\xef\xbb\xbf"))
        return lines;
    // Anything else QSettings cannot read. It parses each section when it is first read:
    // allKeys() reads them all. A UTF-8 byte order mark is no error, though QSettings says so:
    // it takes the mark for a line of its own, and reads every key as written.
    const auto settings = openAsTheProgramDoes(file);
    settings->allKeys();
    if (settings->status() == QSettings::FormatError)
        lines.append(QStringLiteral("%1: does not parse as an INI file").arg(file));
    return lines;
}

} // namespace

bool parses(const QString &file, QString *reason)
{
    const QStringList errors = syntaxErrors(file);
    if (errors.isEmpty())
        return true;
    *reason = errors.first();
    return false;
}

bool readable(const QString &file, QString *reason)
{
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

ConfigProblems problemsOf(const QString &file, bool named)
{
    ConfigProblems problems;
    problems.file = file;
    if (const QString missing = missingDefaultFile(file, named); !missing.isEmpty())
        problems.notes.append(missing);
    problems.notes += syntaxErrors(file);
    const auto settings = openAsTheProgramDoes(file);
    problems.findings
        = checkConfiguration(*settings) + checkKeyFile(*settings) + checkValueLog(*settings);
    return problems;
}

void warn(const ConfigProblems &problems, const QString &exceptKey)
{
    for (const QString &note : problems.notes)
        qCWarning(pelunConfig).noquote() << printable(note);
    for (const ConfigFinding &finding : problems.findings) {
        if (exceptKey.isEmpty() || finding.key != exceptKey)
            qCWarning(pelunConfig).noquote() << formatFinding(problems.file, finding);
    }
}

int check(const QString &file, bool named)
{
    QTextStream out(stdout);
    const QStringList lines = problemsOf(file, named).lines();
    for (const QString &line : lines)
        out << line << '\n';
    return lines.isEmpty() ? 0 : 2;
}

} // namespace ConfigReport
