#include "SaveToFile.h"

#include "FileDescriptor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

namespace SaveToFile {
namespace {

// QSaveFile alone would commit a file whose buffered bytes could not be written (it checks
// only the writes that reached the disk before the commit), so the bytes go to the system
// directly, and are on the disk, before the commit.
QString replace(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    QString failure = FileDescriptor::writeAll(file.handle(), content);
    if (failure.isEmpty())
        failure = FileDescriptor::syncToDisk(file.handle());
    if (!failure.isEmpty()) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString writeInto(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    return FileDescriptor::writeAll(file.handle(), content);
}

} // namespace

QString write(const QString &path, const Writer &write)
{
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    if (!write(content))
        return QCoreApplication::translate("SaveToFile", "the content could not be made");
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return writeInto(path, content.data());
    return replace(path, content.data());
}

QString stampedName(const QString &what, const QString &extension)
{
    QString name
        = QStringLiteral("%1 %2.%3")
              .arg(what,
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")),
                   extension);
    // A module's name may hold a slash, which a file name cannot.
    return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

} // namespace SaveToFile
