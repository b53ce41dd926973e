/*
 * Loops over write and fsync, repeating calls that a signal interrupted and turning other errors
 * into text through reason().
 */
#include "FileDescriptor.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace FileDescriptor {

QString writeAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    // Empty input makes no call and counts as success.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return reason(errno);
        // Asking again after no progress could go on for ever.
        if (written == 0)
            return QStringLiteral("the system took none of the bytes");
        // After a short write the rest follows: 4 of 10 bytes taken leaves 6, starting at the
        // fifth.
        next += written;
        left -= written;
    }
    return QString();
}

QString syncToDisk(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return reason(errno);
    }
    return QString();
}

QString reason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace FileDescriptor
