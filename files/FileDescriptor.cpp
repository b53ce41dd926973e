/*
 * Wraps the POSIX calls for opening, writing and syncing, and turns their error numbers into text
 * through reason(). Writes and syncs that a signal interrupted are repeated. Descriptors passed in
 * stay open and remain the caller's; the folder's descriptor is opened and closed here.
 */
#include "files/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace FileDescriptor {

int openToWrite(const QString &path, int flags, QString *failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    // Opening a named pipe for writing with O_NONBLOCK fails with ENXIO when it has no reader,
    // which the system's text alone does not explain.
    if (fd < 0)
        *failure = errno == ENXIO ? reason(ENXIO) + QStringLiteral(": nothing reads the pipe")
                                  : reason(errno);
    return fd;
}

QString writeAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // On a descriptor that does not block, a full pipe ends up here with EAGAIN instead of
        // being tried again in a loop.
        if (written < 0)
            return reason(errno);
        // Asking again after no progress could go on for ever.
        if (written == 0)
            return QStringLiteral("the system took none of the bytes");
        // After a short write only the rest is sent: with 4 of 10 bytes taken, the next call
        // starts at byte 4 and asks for 6.
        next += written;
        left -= written;
    }
    return QString();
}

namespace {

// fsync's error number, 0 when it succeeded.
int syncError(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

QString syncToDisk(int fd)
{
    const int error = syncError(fd);
    return error == 0 ? QString() : reason(error);
}

QString syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    // The error number is held as a value, so close() cannot overwrite it before it becomes text.
    const int error = syncError(fd);
    ::close(fd);
    // Some file systems have nothing to sync for a folder and say so.
    return error == 0 || error == EINVAL ? QString() : reason(error);
}

QString reason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace FileDescriptor
