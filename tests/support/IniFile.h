#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A configuration file written into a private temporary folder, read back the way the
// program reads it (INI format, UTF-8 codec).
class IniFile
{
public:
    explicit IniFile(const QByteArray &text, const QString &fileName = QStringLiteral("Pelun.ini"));

    QString path() const;
    QString folder() const { return dir.path(); }
    // Writes another file next to the configuration (a key file, say).
    QString writeBeside(const QString &fileName, const QByteArray &text) const;
    std::unique_ptr<QSettings> open() const;

private:
    QTemporaryDir dir;
    QString name;
};
