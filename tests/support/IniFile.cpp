/*
 * Keeps its files in a temporary folder that goes away with the object, so paths are of use only
 * while it lives.
 */
#include "IniFile.h"

#include <QFile>

IniFile::IniFile(const QByteArray &text, const QString &fileName)
    : name(fileName)
{
    writeBeside(fileName, text);
}

QString IniFile::path() const
{
    return dir.filePath(name);
}

QString IniFile::writeBeside(const QString &fileName, const QByteArray &text) const
{
    const QString filePath = dir.filePath(fileName);
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    // Returning destroys `file`, which flushes and closes it before the caller uses the path.
    return filePath;
}

std::unique_ptr<QSettings> IniFile::open() const
{
    auto settings = std::make_unique<QSettings>(path(), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}
