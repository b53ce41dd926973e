#include "files/SaveToFile.h"

#include "files/FileDescriptor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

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
    // The rename is only lasting once the folder's new entry is on the disk too.
    if (const QString folder = FileDescriptor::syncFolderOf(path); !folder.isEmpty())
        return QCoreApplication::translate("SaveToFile",
                                           "the file is in place, but its folder could not be "
                                           "synced to the disk: %1")
            .arg(folder);
    return QString();
}

QString writeInto(const QString &path, const QByteArray &content)
{
    QString failure;
    const int fd = FileDescriptor::openToWrite(path, O_TRUNC, &failure);
    if (fd < 0)
        return failure;
    // The open does not wait for a reader; the writes wait for it to take the bytes.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    failure = FileDescriptor::writeAll(fd, content);
    ::close(fd);
    return failure;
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
