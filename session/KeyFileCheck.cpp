/*
 * Reads the configured key file through the client's own reader and reports what stands in the way
 * of its use: a single finding when the file does not open, else one for each unsuitable key.
 */
#include "session/KeyFileCheck.h"

#include "client/KeyFile.h"
#include "config/ConfigKeys.h"
#include "config/ConnectionConfig.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

ConfigFindings checkKeyFile(const QSettings &settings)
{
    const QString general = QStringLiteral("General");
    QFile file(readConnectionConfig(settings).keyFile + QLatin1String(".key"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return { { general, ConfigKeys::keyFile,
                   QStringLiteral("cannot open %1 (%2): %3")
                       .arg(file.fileName(), QFileInfo(file).absoluteFilePath(),
                            file.errorString()) } };
    ConfigFindings findings;
    const QStringList keys = KeyFile::readKeys(file);
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        // 0xff is the last Latin-1 code: ü (0xfc) passes, € (0x20ac) does not. The finding gives
        // the key's place, counted from 1, and not its text.
        if (std::any_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > 0xff; }))
            findings.append(
                { general, ConfigKeys::keyFile,
                  QStringLiteral("key %1 of %2 holds text outside Latin-1; it cannot be "
                                 "sent as it stands")
                      .arg(QString::number(i + 1), file.fileName()) });
    }
    return findings;
}
