/*
 * Looks up what kind of file the configured log path names and returns one finding when it is
 * something other than a regular file.
 */
#include "session/ValueLogCheck.h"

#include "config/ConfigKeys.h"
#include "config/Conversions.h"

#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

ConfigFindings checkValueLog(const QSettings &settings)
{
    const QString path
        = Convert::toText(settings.value(ConfigKeys::valueLog, ConfigDefaults::valueLog));
    struct stat status = {};
    // stat() follows symbolic links, so a link to a regular file passes. A path that cannot be
    // looked up, such as a file not there yet, gives no finding.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0
        || S_ISREG(status.st_mode))
        return {};
    QString problem = QStringLiteral("%1 is no regular file; the histories are not filled from it")
                          .arg(QFileInfo(path).absoluteFilePath());
    if (S_ISFIFO(status.st_mode))
        problem
            += QStringLiteral(", and as a named pipe it is written only while a program reads it");
    return { { QStringLiteral("General"), ConfigKeys::valueLog, problem } };
}
